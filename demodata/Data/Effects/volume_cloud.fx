// Cloud puffs: soft sprites blended by their opacity.
texture tex0;
float opacity;
technique VolumeCloud
{
    pass P0
    {
        Lighting = false;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
}
