// A modal dialog built from a template. The dialog's code works with its
// controls by id; texts cross this boundary as Windows-1252 bytes.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/localizable_dialog.hpp"
#include "platform/dialog_template.hpp"
#include "text/line_block.hpp"

class QWidget;

namespace novek {

// Notification codes that reach OnCommand.
enum Notification : int {
    kClicked = 0,      // a button was pressed (also Enter on a default button)
    kSelChange = 1,    // a list box or combo box selection changed
    kDoubleClick = 2,  // a list box line was double-clicked (or Enter on it)
};

// Control ids of the standard buttons.
inline constexpr int kIdOkButton = 1;
inline constexpr int kIdCancelButton = 2;

class TemplateDialog : public QDialog, public LocalizableDialog {
    Q_OBJECT

public:
    // Builds every control of the template, with positions and sizes
    // converted from dialog units by the dialog font's base units:
    // x * average letter width / 4, y * line height / 8.
    TemplateDialog(const DialogTemplate& tmpl, QWidget* parent);
    ~TemplateDialog() override;

    // Horizontal and vertical base units of the dialog font, in whole pixels
    // as the old platform reported them (for tab stops). Geometry uses the
    // unrounded average letter width.
    int BaseUnitX() const;
    int BaseUnitY() const;
    // A rectangle in dialog units, in pixels of this dialog.
    QRect UnitsToPixels(int x, int y, int w, int h) const;

    // The first control with this id, or nullptr.
    QWidget* Control(int id) const;
    // The control built from the template's control at this index, or nullptr.
    QWidget* ControlAt(int index) const;

    // LocalizableDialog: Windows-1252 texts.
    void SetCaption(const std::string& text) override;
    void SetControlText(std::uint16_t controlId, const std::string& text) override;

    // The text of a static, button, edit or combo box (Windows-1252).
    std::string ControlText(int id) const;
    void SetText(int id, const std::string& text);

    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    void EnableControl(int id, bool enabled);

    // List boxes. A sorted list box puts a new line at its place in the
    // order a person expects (case-insensitive, by the locale) and returns
    // that index; an unsorted one appends. Indexes are line positions.
    void ListClear(int id);
    int ListAdd(int id, const std::string& text);
    // Replaces every line at once; for long lists much faster than ListAdd.
    // The list keeps the lines as bytes and converts only those it shows.
    void ListSetLines(int id, LineBlock lines);
    void ListSetLines(int id, const std::vector<std::string>& lines);
    int ListCount(int id) const;
    std::string ListText(int id, int index) const;
    int ListSelection(int id) const;           // -1 for none
    void ListSetSelection(int id, int index);  // -1 clears it
    int ListTopIndex(int id) const;
    void ListSetTopIndex(int id, int index);
    // Tab stops in the list box's dialog units, as the old list boxes took them.
    void ListSetTabStops(int id, const std::vector<int>& stops);
    // The widest text that each column before a stop can hold (Windows-1252):
    // a stop that one of them would pass moves right, whatever the lines.
    void ListSetColumnFloor(int id, const std::vector<std::string>& widest);

    // Combo boxes: the entries offered; the text is set and read with
    // SetText and ControlText. SetText also selects the first entry that
    // begins with the text, without changing the text.
    void ComboSetItems(int id, const std::vector<std::string>& items);
    int ComboSelection(int id) const;

    // Moves the dialog so that its frame's top left corner is at (x, y) on
    // the screen, size unchanged.
    void MoveTo(int x, int y);
    // The frame's rectangle on the screen.
    QRect FrameRect() const;
    // Moves the dialog so that its frame is centred on the primary screen,
    // cut towards zero, as the main dialog centres itself; once more when it
    // is shown, for the frame that the window system adds.
    void CenterOnScreen();

protected:
    // A command from a control: a button press, a list box selection change
    // or double-click. The default does nothing.
    virtual void OnCommand(int id, int notification);
    // The OK button (or Enter): returns whether the dialog may close with
    // result 1. The default allows it.
    virtual bool OnOk();
    // Cancel, Escape or the window's close button: returns whether the
    // dialog may close with result 2. The default allows it.
    virtual bool OnCancel();

    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace novek
