// Process entry of the engine.
#include "resources/dynamic_variables.h"
#include "resources/globals.h"

int main(int argc, char** argv) {
    velmora::CDynamicVariables::GetInstance();
    velmora::CDynamicVariables::DeleteInstance();
    velmora::ReleaseProcessGlobals();
    return 0;
}
