// A stand-in for an HTML Help compiler, for the engine's tests. It writes its arguments and working
// folder to the file that KSW_FAKE_COMPILER_RECORD names, then acts as KSW_FAKE_COMPILER_MODE says:
//   build        writes the .chm that the project names and exits 0, as chmcmd does
//   build-exit1  writes it and exits 1, as hhc.exe does when it succeeds
//   build-slow   takes two seconds and more, then builds, as a compiler of a large site does
//   fail         prints an error, writes nothing and exits 3
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char* argv[])
{
    const char* record = std::getenv("KSW_FAKE_COMPILER_RECORD");
    const char* mode = std::getenv("KSW_FAKE_COMPILER_MODE");
    const std::string how = mode ? mode : "build";
    if (record) {
        std::ofstream out(record);
        char folder[4096] = {};
        out << "cwd=" << (getcwd(folder, sizeof folder) ? folder : "?") << '\n';
        for (int i = 1; i < argc; ++i)
            out << "arg=" << argv[i] << '\n';
    }
    if (how == "fail") {
        std::puts("Compiling the project");
        std::puts("error: the project is broken");
        return 3;
    }
    if (argc < 2)
        return 2;
    if (how == "build-slow")
        std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    std::ifstream project(argv[1]);
    std::string line;
    while (std::getline(project, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string key = "Compiled file=";
        if (line.compare(0, key.size(), key) == 0) {
            std::ofstream chm(line.substr(key.size()), std::ios::binary);
            chm << "ITSF fake compiled help";
        }
    }
    return how == "build-exit1" ? 1 : 0;
}
