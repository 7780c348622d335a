#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat
{
enum class ControlKind
{
    Label,
    Frame,
    CheckBox,
    OptionButton, // option buttons of one container form one group
    CommandButton
};

// One control of a form. Positions are in twips; a control inside a frame is placed relative
// to the frame's corner.
struct FormControl
{
    std::string name;
    ControlKind kind = ControlKind::Label;
    std::string caption;
    std::string tooltip; // empty: none
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int tabIndex = -1;  // -1: not reached by Tab
    std::string parent; // the frame holding it, or empty for the form itself
    std::string fontFamily;
    double fontPoints = 0; // 0: the form's font
    bool bold = false;
};

struct FormLayout
{
    std::string caption;
    std::string iconName; // from the desktop's icon theme; empty: none
    int width = 0;        // client area, twips
    int height = 0;
    std::vector<FormControl> controls;
};

// 15 twips a pixel: 1440 twips an inch at 96 dots per inch.
int TwipsToPixels(int twips);

// A fixed-layout window built from a FormLayout. Command buttons report their clicks by
// name; closing the window is reported separately. When the variable BRELOCK_FORM_DUMP names a
// file, the controls' state is written there once the window is first drawn (for tests).
class Form
{
  public:
    using ClickHandler = std::function<void(const std::string& control)>;
    using CloseHandler = std::function<void()>;

    explicit Form(const FormLayout& layout);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // False when no display could be opened; nothing else works then.
    bool Opened() const;

    // Check boxes: 0 clear, 1 ticked, 2 grey.
    void SetCheck(const std::string& name, int value);
    int GetCheck(const std::string& name) const;

    // Selecting an option button clears the others of its group; clearing the selected one
    // leaves the group with none selected.
    void SetOption(const std::string& name, bool selected);
    bool GetOption(const std::string& name) const;

    // Shows the window and handles events until End; answers End's status.
    int Run(ClickHandler onClick, CloseHandler onClose);
    void End(int status);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace plat
