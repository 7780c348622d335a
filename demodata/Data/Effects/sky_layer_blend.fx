// A solid layer (the moon): its texture blended over the dome by its alpha.
texture tex0;
technique LayerBlend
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
