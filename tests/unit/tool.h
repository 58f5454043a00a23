// Runs lumissa-render as a child process, for tests of the tool's contract.
#ifndef LUMISSA_TEST_TOOL_H
#define LUMISSA_TEST_TOOL_H

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumissa::test {

struct ToolResult {
    int exitCode;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh temporary folder, removed with everything in it at the end of the scope.
class TempDir {
  public:
    TempDir() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "lumissa-test-XXXXXX").string();
        path_ = mkdtemp(templ.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the tool with the arguments; standard output and error are captured.
inline ToolResult RunTool(const std::vector<std::string>& args) {
    TempDir dir;
    std::string cmd = Quote(LUMISSA_RENDER_TOOL);
    for (const auto& a : args) {
        cmd.append(" ").append(Quote(a));
    }
    cmd.append(" >").append(Quote((dir / "out").string()));
    cmd.append(" 2>").append(Quote((dir / "err").string())).append(" </dev/null");
    int status = std::system(cmd.c_str());
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, ReadFile(dir / "out"), ReadFile(dir / "err")};
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs the tool, which must succeed, and returns the lines of its standard output.
inline std::vector<std::string> ToolLines(const std::vector<std::string>& args) {
    ToolResult result = RunTool(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return Lines(result.out);
}

}  // namespace lumissa::test

#endif
