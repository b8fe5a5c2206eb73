// Placeholder until the map lands.
#include "mkdata.h"

bool writeMap(const MkdataArgs& args, std::string& error) {
    const std::string empty = "1\r\n2\r\n\x01\x00";
    std::vector<uint8_t> bytes(empty.begin(), empty.end());
    bytes.push_back(1);
    bytes.push_back(0);
    return writeBytes(args.outDir + "/EESTI1.SPR", bytes, error) &&
           writeBytes(args.outDir + "/EESTI2.SPR", bytes, error);
}
