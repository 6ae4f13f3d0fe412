// Output files on Windows: written under a hidden temporary name beside the
// target, then moved over it with MoveFileEx, which replaces a file in one
// step. A device (NUL, CON, a named pipe) is written directly. Names are in
// UTF-8 and reach Windows in UTF-16.
#pragma once

#include <string>

#include "outputs/file/outputfile.h"

namespace demo3d::display {

class WindowsFile final : public OutputFile {
public:
    ~WindowsFile() override { abandon(); }

    bool open(const std::string& target, std::string& why) override;
    bool isOpen() const override { return handle_ != nullptr; }
    bool direct() const override { return direct_; }
    bool write(const void* data, std::size_t size, std::string& why) override;
    bool commit(std::string& why) override;
    void abandon() override;

    // The volume and file index of a file that exists; else the full path,
    // in one spelling (names do not differ by case, / is \).
    static std::string identity(const std::string& target);

private:
    std::string target_;  // as the user named it
    std::string temp_;    // its temporary name, while it has one
    void* handle_ = nullptr;
    bool direct_ = false;
};

// A name as Windows' wide-character calls take it. A long one goes as its full
// path in the \\?\ form, which MAX_PATH does not limit (nor the .tmp-PID
// suffix push over it); that form is taken as it is, so it is given only the
// full path, which is already in one spelling. Devices and names already in
// either form are left as they are.
std::wstring systemPath(const std::string& name);

}  // namespace demo3d::display
