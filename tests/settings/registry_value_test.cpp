// The stored value as other programs may have left it in the registry:
// every type, written with the registry's own calls, read as the program
// has always read it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/database_path_setting.h"
#include "settings/settings_store.h"
#include "tests/settings/settings_error_text.h"

namespace {

using settings::ReadDatabasePath;

using settingstest::ErrorOf;

// The raw UTF-16 bytes of a registry string. The length comes from size(), so zeros inside the
// text are kept: the eight characters of D:\x.dat give 16 bytes, or 18 with the closing zero. An
// empty text still gives two bytes, unlike the cases with no data at all.
std::vector<BYTE> Text(const std::wstring& text, bool withZero = true) {
    const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
    std::vector<BYTE> data(bytes, bytes + text.size() * sizeof(wchar_t));
    if (withZero) data.insert(data.end(), sizeof(wchar_t), 0);
    return data;
}

// Writes Path with any type and bytes, past the settings code, and creates the key when it is
// absent. A failed ASSERT here leaves only this helper, not the test that called it.
void Store(DWORD type, const std::vector<BYTE>& data) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, settings::RegistryKey().c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const LSTATUS status =
        ::RegSetValueExW(key, L"Path", 0, type, data.data(), static_cast<DWORD>(data.size()));
    ::RegCloseKey(key);
    // Checked only after the key is closed, since a failing ASSERT returns at once and would leak
    // the handle.
    ASSERT_EQ(status, ERROR_SUCCESS);
}

// Each test starts without the key, so no value or type is left from the test before.
class RegistryValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the recursive delete: if the test key was never set, the fatal failure
        // returns before the user's own key is removed.
        ASSERT_NE(settings::RegistryKey(), L"Software\\Quilmaro");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, settings::RegistryKey().c_str());
    }
};

TEST_F(RegistryValueTest, ReadsEveryTypeAsTheProgramAlwaysHas) {
    const std::uint32_t number = 5;
    const auto* numberBytes = reinterpret_cast<const BYTE*>(&number);
    const std::string invalid = "Invalid data type for 'Path'";
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        std::string path;   // when no error
        std::string error;  // the error's text, "" for none
    };
    // Texts with a zero inside pass their length, or the constructor would stop at that zero.
    // C:\ab, a zero and cd make 8 characters, read back as C:\ab. The list has 9, its own zero
    // included, and Text adds the second zero that ends a REG_MULTI_SZ.
    const Case cases[] = {
        {"string", REG_SZ, Text(L"C:\\Base\\tel.dat"), "C:\\Base\\tel.dat", ""},
        {"empty string", REG_SZ, Text(L""), "", ""},
        {"string without its zero", REG_SZ, Text(L"D:\\x.dat", false), "D:\\x.dat", ""},
        // Справочник\база.dat: UTF-8 is what the file layer takes on Windows.
        {"Cyrillic", REG_SZ, Text(L"C:\\\u0421\u043f\u0440\\\u0431\u0430\u0437\u0430.dat"),
         "C:\\\xD0\xA1\xD0\xBF\xD1\x80\\\xD0\xB1\xD0\xB0\xD0\xB7\xD0\xB0.dat", ""},
        {"zero inside", REG_SZ, Text(std::wstring(L"C:\\ab\0cd", 8)), "C:\\ab", ""},
        {"expandable string, unexpanded", REG_EXPAND_SZ, Text(L"%TEMP%\\tel.dat"),
         "%TEMP%\\tel.dat", ""},
        {"number", REG_DWORD, {numberBytes, numberBytes + 4}, "", invalid},
        {"bytes", REG_BINARY, Text(L"C:\\x.dat"), "", invalid},
        {"no type", REG_NONE, Text(L"C:\\x.dat"), "", invalid},
        {"list of strings", REG_MULTI_SZ, Text(std::wstring(L"C:\\x.dat\0", 9)), "", invalid},
        // Empty data are the empty path, whatever their type.
        {"empty bytes", REG_BINARY, {}, "", ""},
        {"empty, no type", REG_NONE, {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwrites the value of the case before, type included, so nothing is cleared between
        // cases.
        Store(c.type, c.data);
        std::string path;
        EXPECT_EQ(ErrorOf([&] { path = ReadDatabasePath(); }), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(path, c.path);
        }
    }
}

// A value of the wrong type is replaced by the next write, as a string.
TEST_F(RegistryValueTest, WritingReplacesAValueOfAnotherType) {
    const std::uint32_t number = 5;
    const auto* numberBytes = reinterpret_cast<const BYTE*>(&number);
    Store(REG_DWORD, {numberBytes, numberBytes + 4});
    settings::WriteDatabasePath("C:\\new.dat");
    EXPECT_EQ(ReadDatabasePath(), "C:\\new.dat");

    // The type is asked of the registry itself: reading also accepts REG_EXPAND_SZ, so the right
    // path alone would not prove that a plain string was stored.
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, settings::RegistryKey().c_str(), 0,
                              KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    // Starts as a type the final check refuses, so a query that left it unset could not pass.
    DWORD type = REG_NONE;
    const LSTATUS status = ::RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, nullptr);
    ::RegCloseKey(key);
    ASSERT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

}  // namespace
