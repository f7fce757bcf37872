// Every pixel of the layer takes the colour of its one constant.
struct SVertexShaderResult { float4 position : SV_POSITION; float2 texCoord0 : TEXCOORD0; float2 texCoord1 : TEXCOORD1; };
cbuffer LayerConstants : register(b1) { float4 tint; };
float4 main(SVertexShaderResult input) : SV_TARGET { return tint; }
