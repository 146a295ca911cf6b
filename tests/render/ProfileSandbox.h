#pragma once

// The user's profile folder for a render test. On POSIX, HOME points at a fresh folder of
// the test's own for its lifetime. On Windows (under Wine) the real profile folder is used;
// the exchange files the test made there, and the "Calvento DX" folder when the test made
// it, are removed again. Render test binaries that use it run under the CTest resource lock
// "companion_port", which also guards the real profile folder.

#include <set>
#include <string>

namespace calvento::test
{

class ProfileSandbox
{
public:
    // `homeName`: the POSIX home folder's name under the temporary folder.
    explicit ProfileSandbox(const std::string& homeName);
    ~ProfileSandbox();
    ProfileSandbox(const ProfileSandbox&) = delete;
    ProfileSandbox& operator=(const ProfileSandbox&) = delete;

    const std::string& Profile() const { return mProfile; }
    // The profile's "Calvento DX" folder.
    std::string ExchangeFolder() const;

private:
    std::string mProfile;
    std::string mSavedHome;
    bool mHadHome = false;
    bool mFolderExisted = false;
    std::set<std::string> mExistingFiles;
};

} // namespace calvento::test
