#include "dialogs/todo_dialog.hpp"

#include <algorithm>

#include "app/localize.hpp"
#include "dialog_templates.hpp"

namespace novek {

namespace {
std::string CutToBuffer(const std::string& text) {
    return text.substr(0, std::min(text.size(), kToDoTextMax));
}
}  // namespace

TToDoDialog::TToDoDialog(std::string& buffer, std::int16_t language, QWidget* parent)
    : TemplateDialog(ToDoTemplate(), parent), buffer_(buffer) {
    LocalizeDialog(*this, kLocalizationBlock, language);
    SetText(kIdEntry, CutToBuffer(buffer_));
}

void TToDoDialog::OnCommand(int id, int notification) {
    if (id == kIdDone && notification == kClicked) {
        // Done means done, whatever the edit holds now: the buffer stays as it was.
        done(kIdDone);
    }
}

bool TToDoDialog::OnOk() {
    buffer_ = CutToBuffer(ControlText(kIdEntry));
    return true;
}

std::string NewToDo(TTerminApp& app, QWidget* parent) {
    std::string buffer;
    if (!app.Document().ToDos.HasRoom()) {
        return buffer;  // the list has said so; nothing typed is lost
    }
    TToDoDialog dialog(buffer, app.Language(), parent);
    if (dialog.exec() == kIdOkButton) {
        app.AddToDo(buffer);
    }
    return buffer;
}

std::string EditToDo(TTerminApp& app, QWidget* parent, int selectedLine,
                     const std::string& lineText) {
    const TToDoListe& todos = app.Document().ToDos;
    if (selectedLine < 0 || selectedLine >= todos.Count()) {
        return {};
    }
    // The list box sorts its lines by its own rule, so the line's index says
    // nothing about the entry's place; its text does. The whole line is
    // searched, so that an entry longer than the edit (from an old or foreign
    // file) is still found.
    const SearchResult found = todos.Search(lineText);
    if (!found.Found) {
        // The list box no longer shows the collection; the caller's refill
        // puts that right, and no other entry may be touched meanwhile.
        return {};
    }
    std::string buffer = CutToBuffer(lineText);
    const std::string shown = buffer;
    TToDoDialog dialog(buffer, app.Language(), parent);
    const int result = dialog.exec();
    if (result == kIdOkButton && buffer == shown) {
        // Unchanged: replacing the entry by itself would only cut one that is
        // longer than the edit.
        return buffer;
    }
    if (result == kIdOkButton) {
        app.ReplaceToDo(found.Position, buffer);
    } else if (result == TToDoDialog::kIdDone) {
        app.RemoveToDo(found.Position);
    }
    return buffer;
}

}  // namespace novek
