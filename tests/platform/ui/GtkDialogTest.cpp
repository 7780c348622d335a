#include "platform/ui/GtkDialog.h"

#include "platform/ui/Dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
// Sets an environment variable, or removes it, until the end of the scope.
class ScopedVariable
{
  public:
    ScopedVariable(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name;
    std::optional<std::string> previous;
};

// Without a display the dialog cannot be shown: the run answers the failure value, which the
// launcher takes as a close, and says why on standard error.
TEST(GtkDialogTest, WithoutADisplayItSaysSoAndAnswersTheFailureValue)
{
    const ScopedVariable backend("GDK_BACKEND", "x11");
    const ScopedVariable display("DISPLAY", nullptr);
    std::unique_ptr<plat::Window> dialog = plat::BuildDialog(plat::DialogTemplate{});
    plat::GtkDialog gtk;
    testing::internal::CaptureStderr();
    EXPECT_EQ(gtk.RunModal(*dialog, 0), plat::kDialogFailed);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no display to show the dialog on"), std::string::npos) << said;
}
} // namespace
