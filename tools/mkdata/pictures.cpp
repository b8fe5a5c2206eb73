// Placeholder until the pixel art lands.
#include "mkdata.h"

bool writePictures(const MkdataArgs& args, std::string& error) {
    for (const char* name : {"MEHED.SPR", "LINNUS.SPR", "RMEHED.SPR", "ANKUR.PCC", "LAEV.PCC", "VEHKL1.PCC",
                             "VEHKL2.PCC", "VEHKL3.PCC", "VEHKL4.PCC", "VEHKL5.PCC"}) {
        if (!writeBytes(args.outDir + "/" + name, {}, error)) return false;
    }
    return true;
}
