// Placeholder until the saved-game file lands.
#include "mkdata.h"

bool writeSaves(const MkdataArgs& args, std::string& error) {
    return writeBytes(args.outDir + "/SEISUD.VRK", std::vector<uint8_t>(1188, 0), error);
}
