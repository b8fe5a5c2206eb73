// Placeholder until the Hershey conversion lands.
#include "mkdata.h"

bool writeFont(const MkdataArgs& args, std::string& error) {
    return writeBytes(args.outDir + "/GOTH.CHR", {}, error);
}
