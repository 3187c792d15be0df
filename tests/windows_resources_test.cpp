// vantrelo.exe's resources: the version that Windows shows in the file's
// properties, the same as --version gives, and the manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace vantrelo {
namespace {

// Each byte becomes one wide character, which is right for ASCII only; no code page is consulted,
// so the texts compared below must stay ASCII.
std::wstring widened(const std::string& text) {
    return std::wstring(text.begin(), text.end());  // ASCII
}

// The line of --version's output that begins with `start`, without its end.
std::string versionLine(const std::string& start) {
    // Runs the program afresh on each call.
    const std::string text = support::runProgram("", {}, nullptr, {"--version"}).output;
    const std::size_t at = text.find(start);
    if (at == std::string::npos) return "";
    // The text returned keeps `start` itself, so a caller that wants only what follows cuts it
    // off. When no newline follows, the count is huge and substr stops at the end of the output.
    return text.substr(at, text.find('\n', at) - at);
}

TEST(WindowsResources, TheVersionIsThatOfTheProgram) {
    const std::wstring program = widened(VANTRELO_PROGRAM);
    DWORD ignored = 0;
    // A size of 0 is how the call reports failure, among others a file without a version resource.
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, data.data()));

    // 9 is the length of "vantrelo ", so only the number is left.
    const std::string version = versionLine("vantrelo ").substr(9);  // "0.1.0"
    ASSERT_FALSE(version.empty());
    // VerQueryValueW hands back pointers into `data`, not copies, so `data` must outlive `fixed`
    // and each `value` below.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each 32-bit half packs two 16-bit parts: 0.1.0 is 0x00000001 in MS and 0 in LS. The fourth
    // part, the low word of LS, is not compared.
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, version);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const struct {
        const wchar_t* name;
        std::string value;
    } strings[] = {
        {L"FileVersion", version},
        {L"ProductVersion", version},
        {L"ProductName", "Vantrelo"},
        {L"OriginalFilename", "vantrelo.exe"},
        {L"LegalCopyright", versionLine("Copyright ")},
    };
    for (const auto& entry : strings) {
        // The block's name is a language and a code page in hexadecimal: 0409 is US English, 04B0
        // is 1200, UTF-16. A resource compiled under another pair is not found here.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + entry.name;
        wchar_t* value = nullptr;
        UINT characters = 0;
        ASSERT_TRUE(VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &characters))
            << entry.value;
        EXPECT_EQ(std::wstring(value), widened(entry.value));
    }
}

TEST(WindowsResources, TheManifestAsksForNoElevation) {
    const std::wstring program = widened(VANTRELO_PROGRAM);
    // Mapped as data, the image runs no code and its imports are not resolved; the handle serves
    // only to reach resources.
    const HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    const HRSRC resource = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(resource, nullptr) << "no manifest";
    const HGLOBAL loaded = LoadResource(image, resource);
    ASSERT_NE(loaded, nullptr);
    // A resource has no terminating NUL, so its size must be given. The string is a copy, as the
    // locked pointer is good only until FreeLibrary.
    const std::string manifest(static_cast<const char*>(LockResource(loaded)), SizeofResource(image, resource));
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos) << manifest;
    // A manifest's version has four parts: 0.1.0 is looked for as 0.1.0.0.
    EXPECT_NE(manifest.find("version=\"" + versionLine("vantrelo ").substr(9) + ".0\""), std::string::npos) << manifest;
    FreeLibrary(image);
}

}  // namespace
}  // namespace vantrelo
