#include <string>
#include <vector>

#include "campaign/startup.h"

int main(int argc, char** argv) {
    return runProgram(std::vector<std::string>(argv, argv + argc));
}
