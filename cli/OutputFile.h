#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

// How a finished file is put in place where it must not replace a file that
// appeared meanwhile. Both steps work like their system calls (0, or -1 and
// errno); tests replace them to play a file system that lacks one.
struct PublishSteps {
    // Adds a second name for the file: fails with EEXIST, and with EPERM
    // (or EOPNOTSUPP, ENOSYS) where hard links are not supported.
    std::function<int(const char* from, const char* to)> Link;
    // Renames unless the new name is taken (renameat2 with
    // RENAME_NOREPLACE): EINVAL (or ENOSYS, EOPNOTSUPP) where the file
    // system cannot.
    std::function<int(const char* from, const char* to)> RenameNoReplace;

    // The system's calls.
    static PublishSteps System();
};

// A result file written all or nothing: the bytes go to a temporary file
// "<name>.XXXXXX" beside it, which becomes the file only on Commit(). An
// existing file is refused unless replacing was asked for, and is then
// replaced in one step, keeping its permissions; a link to a regular file has
// its target replaced. A new file gets 0666 less the umask. A file that was
// never committed leaves no trace, also when the program is ended by SIGINT,
// SIGTERM or SIGHUP meanwhile; temporaries left by a process killed outright
// are removed by the next OutputFile for the same name.
class OutputFile {
public:
    // Refuses (WorkError) an existing path unless replace, something there
    // that is not a regular file or a link to one, and a directory it cannot
    // create a file in.
    OutputFile(const std::filesystem::path& path, bool replace, PublishSteps steps = PublishSteps::System());
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The stream to the temporary file, for text formats.
    std::ostream& Stream() { return stream_; }
    // The temporary file's path, for writers that open the file themselves
    // (the stream is then left unused).
    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    // The file as the messages name it: "--output: cannot write <it>".
    const std::filesystem::path& Path() const { return path_; }

    // Flushes the bytes to the disk and puts the file in place. WorkError
    // (and no file) when a write failed, or when a file appeared at the path
    // meanwhile and replacing was not asked for.
    void Commit();

private:
    void Publish();
    void PublishWithoutReplacing();
    void Release();

    std::filesystem::path path_;
    std::filesystem::path target_; ///< path_, or the regular file a link at path_ leads to
    std::filesystem::path temporary_;
    bool replace_;
    bool committed_ = false;
    int lock_ = -1; ///< holds a lock on the temporary file: a write in progress, not a stale file
    bool removesOnSignal_ = false;
    PublishSteps steps_;
    std::ofstream stream_;
};
