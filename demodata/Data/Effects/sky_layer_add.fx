// A glowing layer (the sun): its texture added over the dome.
texture tex0;
technique LayerAdd
{
    pass P0
    {
        Lighting = false;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = One;
    }
}
