// A stand-in for the crawl engine in window tests. It appends its working folder and arguments to
// fake-engine.out in its working folder, one per line after a "run" line, and creates the lock file
// KSW.lok when a file fake-engine.hold is there; the test removes the lock to end the "run".
#include <filesystem>
#include <fstream>

int main(int argc, char* argv[])
{
    const std::filesystem::path folder = std::filesystem::current_path();
    {
        std::ofstream out(folder / "fake-engine.out", std::ios::app);
        out << "run\n" << folder.string() << '\n';
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\n';
    }
    if (std::filesystem::exists(folder / "fake-engine.hold"))
        std::ofstream(folder / "KSW.lok") << "fake\n";
    return 0;
}
