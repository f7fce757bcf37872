# The failure box's text, exactly, and the software renderer's capture.
set -eu
grep -qxF 'Error: D3D11CreateDevice(NULL,D3D_DRIVER_TYPE_HARDWARE,NULL,creationFlags,featureLevels,ARRAYSIZE(featureLevels),D3D11_SDK_VERSION,&device,&featureLevel,&context) failed. (0x887A0004)' stderr.log
test -s save/software.png
