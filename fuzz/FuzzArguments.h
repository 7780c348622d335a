#pragma once

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// The fuzzer's command line with every path made absolute against the folder it was started
// in. A target that moves into a folder of its own would otherwise read its corpus, and write
// what it finds and the inputs that crash it, relative to that folder.
class FuzzArguments
{
  public:
    // Rewrites argv in place; the new strings live as long as the process.
    static void MakePathsAbsolute(int* argc, char*** argv)
    {
        static FuzzArguments arguments;
        arguments.Rewrite(*argc, *argv);
        *argc = static_cast<int>(arguments.pointers.size()) - 1;
        *argv = arguments.pointers.data();
    }

  private:
    // Flags whose value names a file or folder; the artifact prefix is a prefix of file names,
    // so a value is joined to the folder as text rather than normalised.
    static constexpr const char* kArtifactPrefix = "-artifact_prefix=";
    static constexpr const char* kPathFlags[] = {
        kArtifactPrefix,        "-exact_artifact_path=", "-dict=",
        "-merge_control_file=", "-features_dir=",        "-mutation_graph_file=",
        "-data_flow_trace=",
    };

    void Rewrite(int argc, char** argv)
    {
        const std::string folder = CurrentFolder();
        bool hasArtifactPrefix = false;
        for (int i = 0; i < argc; ++i)
        {
            std::string argument = argv[i];
            if (i > 0)
                argument = Absolute(argument, folder, hasArtifactPrefix);
            strings.push_back(argument);
        }
        // Without a prefix the fuzzer writes crashing inputs into the current folder.
        if (!hasArtifactPrefix && !folder.empty())
            strings.push_back(kArtifactPrefix + folder + "/");
        for (std::string& text : strings)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }

    static std::string Absolute(const std::string& argument, const std::string& folder,
                                bool& hasArtifactPrefix)
    {
        if (argument.empty() || folder.empty())
            return argument;
        if (argument[0] != '-')
            return Joined(folder, argument);
        for (const char* flag : kPathFlags)
        {
            const size_t length = std::strlen(flag);
            if (argument.compare(0, length, flag) != 0)
                continue;
            hasArtifactPrefix = hasArtifactPrefix || std::strcmp(flag, kArtifactPrefix) == 0;
            return flag + Joined(folder, argument.substr(length));
        }
        return argument;
    }

    static std::string Joined(const std::string& folder, const std::string& path)
    {
        return path.empty() || path[0] == '/' ? path : folder + "/" + path;
    }

    static std::string CurrentFolder()
    {
        std::vector<char> buffer(4096);
        return ::getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
    }

    std::vector<std::string> strings;
    std::vector<char*> pointers;
};
