// The sky's lit drawing: the device's lights over the vertex colours.
texture tex0;
technique SkyLight
{
    pass P0
    {
        Lighting = true;
        ZWriteEnable = false;
    }
}
