/*
 * Checks path normalising and joining, the standard folders, the table of named path variables
 * that offers those folders, and the reference-counted handle through which values enter the
 * table. Paths are wide strings while the variables hold UTF-8, so W and U convert between the
 * two. The table is shared by the whole process and nothing here removes an entry, so the test of
 * its keys compares just the first six and allows for more.
 */
#include "kiv/services/kiv_path.h"

#include <gtest/gtest.h>

#include <string>

#include "kiv/services/kiv_file_utils.h"
#include "kiv/services/kiv_path_variables.h"

namespace {

KivWString W(const char16_t* text) { return KivWString::FromWide(text); }
std::string U(KivWString text) { return text.ToUtf8(); }

TEST(KivPath, NormalizesAbsolutePaths) {
  EXPECT_EQ(U(kiv_path_normalize(W(u"c:/Data/x/"))), "c:\\Data\\x");
  EXPECT_EQ(U(kiv_path_normalize(W(u"\"C:\\Program Files\\Lyrant\\\""))), "C:\\Program Files\\Lyrant");
  EXPECT_EQ(U(kiv_path_normalize(W(u"\\\\server\\share\\"))), "\\\\server\\share");
  // A drive root loses its backslash like any other path, so callers get the bare drive back.
  EXPECT_EQ(U(kiv_path_normalize(W(u"C:\\"))), "C:");
  EXPECT_EQ(kiv_path_normalize(KivWString()).Length(), 0);
}

TEST(KivPath, IsAbsolute) {
  EXPECT_TRUE(kiv_path_is_absolute(W(u"/x")));
  EXPECT_TRUE(kiv_path_is_absolute(W(u"\\x")));
  EXPECT_TRUE(kiv_path_is_absolute(W(u"d:")));
  EXPECT_FALSE(kiv_path_is_absolute(W(u"x\\y")));
  EXPECT_FALSE(kiv_path_is_absolute(W(u"x")));
  EXPECT_FALSE(kiv_path_is_absolute(KivWString()));
}

TEST(KivPath, CombinesFoldingLeadingDots) {
  // Only dots at the front are folded: "../../C" on C:\A\B drops B, then A, and gives C:\C, while
  // "x\..\y" is joined as it stands. A second path that is absolute replaces the base altogether.
  const struct {
    const char16_t* base;
    const char16_t* relative;
    const char* expected;
  } cases[] = {
      {u"C:\\A\\B", u"..\\C", "C:\\A\\C"},
      {u"C:\\A\\B", u".\\C", "C:\\A\\B\\C"},
      {u"C:\\A\\B", u"D:\\E", "D:\\E"},
      {u"C:\\A\\B", u"x\\..\\y", "C:\\A\\B\\x\\..\\y"},
      {u"C:\\A\\B", u"../../C", "C:\\C"},
      {u"C:\\A\\B\\", u"C", "C:\\A\\B\\C"},
      {u"C:\\A\\B", u"..", "C:\\A"},            // ".." at the end: never past the text
      {u"C:", u"..\\..\\..\\x", "C:\\x"},      // more ".." than components
      {u"C:\\A", u"..foo", "C:\\A\\..foo"},    // a name that begins with dots
  };
  for (const auto& c : cases) {
    EXPECT_EQ(U(kiv_path_combine(W(c.base), W(c.relative))), c.expected) << c.expected;
  }
}

TEST(KivPath, StandardFoldersExistAndDiffer) {
  for (int kind : {0, 2, 3, 4, 5, 8}) {
    const std::string folder = U(kiv_standard_folder(kind));
    EXPECT_FALSE(folder.empty()) << kind;
    EXPECT_TRUE(kiv_path_exists(folder.c_str())) << folder;
  }
  EXPECT_EQ(U(kiv_standard_folder(1)), U(kiv_standard_folder(0)));
  EXPECT_NE(U(kiv_standard_folder(2)), U(kiv_standard_folder(3)));
  const std::string program = U(kiv_standard_folder(6));
  EXPECT_TRUE(kiv_path_exists(program.c_str())) << program;
  EXPECT_NE(program.find("kiv_services_tests"), std::string::npos) << program;
  // Kinds outside the range on either side give empty text, so a caller has to check the length
  // before using the folder.
  EXPECT_EQ(kiv_standard_folder(9).Length(), 0);
  EXPECT_EQ(kiv_standard_folder(-1).Length(), 0);
  EXPECT_TRUE(kiv_path_exists(U(kiv_current_directory()).c_str()));
}

#ifdef _WIN32
TEST(KivPath, RelativePathsStartAtTheCurrentDirectory) {
  const KivWString current = kiv_current_directory();
  ASSERT_GT(current.Length(), 2);
  // A leading backslash names no drive, so the first two characters of the current directory go in
  // front: with C:\Work current, \x becomes C:\x.
  EXPECT_EQ(kiv_path_normalize(W(u"\\x")), KivWString::Concat(current.Mid(0, 2), W(u"\\x")));
  EXPECT_EQ(U(kiv_path_normalize(W(u"sub/file.txt"))), U(current) + "\\sub\\file.txt");
  EXPECT_EQ(U(kiv_path_normalize(W(u".\\sub"))), U(current) + "\\sub");
}
#endif

TEST(KivPathVariables, NormalizesNames) {
  EXPECT_EQ(kiv_normalize_variable_name("User_Library"), "user_library");
  EXPECT_EQ(kiv_normalize_variable_name("user-library 2!"), "userlibrary2");
}

TEST(KivPathVariables, HoldsTheStandardFoldersInUtf8) {
  const std::vector<std::string> keys = kiv_path_variable_keys();
  ASSERT_GE(keys.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
            (std::vector<std::string>{"common_library", "user_library", "user_home",
                                      "user_documents", "user_desktop", "common_application"}));
  EXPECT_EQ(kiv_get_path_variable("User_Library"), U(kiv_standard_folder(3)));
  EXPECT_EQ(kiv_get_path_variable("user_desktop"), U(kiv_standard_folder(2)));
  // Case is folded in a lookup, but a hyphen does not stand for an underscore: normalising drops
  // it and leaves "userlibrary", which is a different key.
  EXPECT_EQ(kiv_get_path_variable("user-library"), "");
  EXPECT_EQ(kiv_get_path_variable("no_such_variable"), "");
}

TEST(KivPathVariables, FirstRegistrationWinsAndTrailingBackslashGoes) {
  const std::string home = kiv_get_path_variable("user_home");
  // Counted before the second registration, so that a duplicate key would show up as well as a
  // changed value.
  const size_t count = kiv_path_variable_keys().size();
  KivDataProxyRef again(new KivStdStringDataProxy("elsewhere"));
  kiv_register_path_variable("user_home", again);
  EXPECT_EQ(again.Get(), nullptr);  // the caller's reference is released
  EXPECT_EQ(kiv_get_path_variable("user_home"), home);
  EXPECT_EQ(kiv_path_variable_keys().size(), count);

  KivDataProxyRef extra(new KivStdStringDataProxy("C:\\Extra\\"));
  kiv_register_path_variable("Test_Extra", extra);
  EXPECT_EQ(kiv_get_path_variable("test_extra"), "C:\\Extra");
  EXPECT_EQ(kiv_path_variable_keys().back(), "test_extra");
}

TEST(KivDataProxyRef, CountsReferences) {
  // Counts its own deletions, so the test can tell when the last handle lets go without touching a
  // freed proxy.
  struct Counted : KivStdStringDataProxy {
    explicit Counted(int* deleted) : KivStdStringDataProxy("v"), deleted_(deleted) {}
    ~Counted() override { ++*deleted_; }
    int* deleted_;
  };
  int deleted = 0;
  // The handles own the proxy; this raw pointer only serves to read the count and must not be used
  // after the block, when the proxy is gone.
  auto* proxy = new Counted(&deleted);
  {
    KivDataProxyRef a(proxy);
    KivDataProxyRef b = a;
    EXPECT_EQ(proxy->references, 2);
    a.Assign(proxy);  // re-assigning the held proxy keeps it
    EXPECT_EQ(proxy->references, 2);
    // This leaves b as the sole owner, so the proxy lives on until the block ends.
    a.Reset();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(b.Get()->GetString(), "v");
  }
  EXPECT_EQ(deleted, 1);
}

}  // namespace
