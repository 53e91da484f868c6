#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// A result file written all or nothing: the bytes go to a temporary file
// "<name>.XXXXXX" beside it, which becomes the file only on Commit(). An
// existing file is refused unless replacing was asked for, and is then
// replaced in one step; a file that was never committed leaves no trace.
class OutputFile {
public:
    // Refuses (WorkError) an existing path unless replace, something there
    // that is not a regular file, and a directory it cannot create a file in.
    OutputFile(const std::filesystem::path& path, bool replace);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The stream to the temporary file, for text formats.
    std::ostream& Stream() { return stream_; }
    // The temporary file's path, for writers that open the file themselves
    // (the stream is then left unused).
    const std::filesystem::path& TemporaryPath() const { return temporary_; }

    // Flushes the bytes to the disk and puts the file in place. WorkError
    // (and no file) when a write failed, or when a file appeared at the path
    // meanwhile and replacing was not asked for.
    void Commit();

private:
    std::filesystem::path path_;
    std::filesystem::path temporary_;
    bool replace_;
    bool committed_ = false;
    std::ofstream stream_;
};
