#include "platform/template_dialog.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "platform/cp1252_validator.hpp"
#include "platform/list_box.hpp"
#include "platform/qt_translations.hpp"
#include "platform/tab_list_delegate.hpp"

namespace novek {

namespace {

// Debug builds, and the builds that the tests run in (those that check the
// C++ library's own preconditions too), stop at a control id that the
// template lacks, or at a control of another kind than the operation works
// on: such a call is a mistake in the calling code, which would otherwise do
// nothing without a word.
#if !defined(NDEBUG) || defined(_GLIBCXX_ASSERTIONS)
constexpr bool kCheckControlCalls = true;
#else
constexpr bool kCheckControlCalls = false;
#endif

using KindSet = unsigned;
constexpr KindSet KindBit(ControlKind kind) {
    return 1u << static_cast<unsigned>(kind);
}
constexpr KindSet kAnyKind = ~0u;
// What has a text: every control but the lists and the bare panels.
constexpr KindSet kTextKinds =
    kAnyKind & ~KindBit(ControlKind::ListBox) & ~KindBit(ControlKind::ShadePanel);
constexpr KindSet kCheckKinds = KindBit(ControlKind::CheckBox) | KindBit(ControlKind::RadioButton);
constexpr KindSet kListKinds = KindBit(ControlKind::ListBox);
constexpr KindSet kComboKinds = KindBit(ControlKind::ComboBox);

struct Entry {
    int Id = -1;
    ControlKind Kind = ControlKind::Static;
    QWidget* Widget = nullptr;
    bool NoPrefix = false;
    bool Sorted = false;
    int LabelFor = 0;
    QRect TemplateRect;  // in pixels, before a button grew for its text
    QString RawText;     // Static: the text as given, '&' included
};

bool TakesFocus(ControlKind kind) {
    switch (kind) {
        case ControlKind::GroupBox:
        case ControlKind::ShadePanel:
        case ControlKind::Static:
            return false;
        default:
            return true;
    }
}

bool IsFrame(ControlKind kind) {
    return kind == ControlKind::GroupBox || kind == ControlKind::ShadePanel;
}

// A label without a buddy shows no access key, so its markers go: "&&" is one
// '&', a single '&' is dropped.
QString WithoutAccessKey(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

Qt::Alignment AlignmentOf(TextAlign align) {
    switch (align) {
        case TextAlign::Center:
            return Qt::AlignHCenter;
        case TextAlign::Right:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Programmatic changes of lists and combo boxes notify nobody, as with the
// old controls; only the user's changes reach OnCommand.
class Quiet {
public:
    explicit Quiet(int& depth) : depth_(depth) { ++depth_; }
    ~Quiet() { --depth_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int& depth_;
};

}  // namespace

struct TemplateDialog::Impl {
    explicit Impl(TemplateDialog& dialog) : Dialog(dialog) {}

    TemplateDialog& Dialog;
    std::vector<Entry> Controls;
    std::vector<QRadioButton*> Radios;
    QCollator Collator;
    double BaseX = 0;  // the letters' average width, unrounded
    int BaseY = 0;
    int QuietDepth = 0;
    bool Deciding = false;  // inside OnOk or OnCancel
    bool ClosedWhileDeciding = false;
    bool Centred = false;  // centred on the screen until moved elsewhere

    Entry* Find(int id) {
        for (Entry& entry : Controls) {
            if (entry.Id == id) {
                return &entry;
            }
        }
        return nullptr;
    }
    const Entry* Find(int id) const { return const_cast<Impl*>(this)->Find(id); }

    // The control `id` for `operation`, which works on controls of `kinds`.
    Entry* Need(int id, KindSet kinds, const char* operation) {
        Entry* entry = Find(id);
        if constexpr (kCheckControlCalls) {
            if (entry == nullptr || (KindBit(entry->Kind) & kinds) == 0) {
                qFatal("TemplateDialog::%s: %s has %s control %d", operation,
                       qPrintable(Dialog.objectName()), entry == nullptr ? "no" : "another kind of",
                       id);
            }
        }
        return entry;
    }
    const Entry* Need(int id, KindSet kinds, const char* operation) const {
        return const_cast<Impl*>(this)->Need(id, kinds, operation);
    }

    template <typename W>
    W* As(int id, KindSet kinds, const char* operation) const {
        const Entry* entry = Need(id, kinds, operation);
        return entry != nullptr ? qobject_cast<W*>(entry->Widget) : nullptr;
    }

    // Edges are converted, not sizes, so that controls that meet in the
    // template meet on the screen.
    int X(int units) const { return qRound(units * BaseX / 4.0); }
    int Y(int units) const { return qRound(units * BaseY / 8.0); }
    QRect Rect(int x, int y, int w, int h) const {
        return QRect(QPoint(X(x), Y(y)), QPoint(X(x + w) - 1, Y(y + h) - 1));
    }
    QRect Rect(const ControlTemplate& c) const { return Rect(c.X, c.Y, c.W, c.H); }

    void SetUpCollator();
    void MeasureBaseUnits();
    void AddControl(const ControlTemplate& c);
    QWidget* CreateWidget(const ControlTemplate& c, Entry& entry);
    QWidget* CreateButton(const ControlTemplate& c);
    QRect WideEnough(const QPushButton& button, QRect rect) const;
    QWidget* CreateGroup(const QString& text);
    void PlaceCaption(QWidget* group) const;
    QWidget* CreateRadioButton(const ControlTemplate& c);
    QWidget* CreateListBox(const ControlTemplate& c);
    QWidget* CreateComboBox(const ControlTemplate& c);
    void LinkLabelsToTheirControls();
    void LowerFrames();
    void PlaceAsTemplate(const DialogTemplate& tmpl, QWidget* parent);
};

void TemplateDialog::Impl::SetUpCollator() {
    // The C locale would compare code points and put "Äpfel" after "Zucker";
    // the general order of the collation tables is what a person expects there.
    if (QLocale().language() == QLocale::C) {
        Collator = QCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    Collator.setCaseSensitivity(Qt::CaseInsensitive);
}

void TemplateDialog::Impl::MeasureBaseUnits() {
    // Base units as the old dialogs measured them: the average width of the
    // 52 letters and the height of a line. Geometry uses the average unrounded:
    // rounding it to whole pixels took up to a twentieth from every width, and
    // with it the end of many a label. A line is as high as a label needs to
    // show it whole, which for some fonts is a pixel more than their height.
    const QFontMetrics metrics(Dialog.font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    BaseX = QFontMetricsF(Dialog.font()).horizontalAdvance(letters) / 52.0;
    BaseY = std::max(metrics.height(),
                     metrics
                         .boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                                       QStringLiteral("ÁÉgjpqy|"))
                         .height());
}

void TemplateDialog::Impl::AddControl(const ControlTemplate& c) {
    Entry entry;
    entry.Id = c.Id;
    entry.Kind = c.Kind;
    entry.NoPrefix = c.NoPrefix;
    entry.LabelFor = c.LabelFor;
    entry.Sorted = c.Sorted;
    QWidget* widget = CreateWidget(c, entry);

    QRect rect = Rect(c);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // The template's height is that of the opened list; the closed box
        // is one line high.
        const int closed = combo->sizeHint().height();
        const int line = std::max(1, QFontMetrics(combo->font()).height());
        combo->setMaxVisibleItems(std::max(1, (rect.height() - closed) / line));
        rect.setHeight(closed);
    } else if (auto* list = qobject_cast<ListBoxView*>(widget)) {
        // The frame is measured on the widget's own style and font.
        rect.setHeight(list->IntegralHeight(rect.height()));
    }
    entry.TemplateRect = rect;
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        rect = WideEnough(*button, rect);
    }
    widget->setGeometry(rect);
    if (c.Kind == ControlKind::GroupBox) {
        PlaceCaption(widget);
    }
    entry.Widget = widget;
    Controls.push_back(std::move(entry));
}

QWidget* TemplateDialog::Impl::CreateWidget(const ControlTemplate& c, Entry& entry) {
    const QString text = FromUtf8(c.Text);
    const int id = c.Id;
    switch (c.Kind) {
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
            return CreateButton(c);
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(text, &Dialog);
            connect(box, &QCheckBox::clicked, &Dialog,
                    [this, id] { Dialog.OnCommand(id, kClicked); });
            return box;
        }
        case ControlKind::RadioButton:
            return CreateRadioButton(c);
        case ControlKind::GroupBox:
            entry.RawText = text;
            return CreateGroup(text);
        case ControlKind::ShadePanel: {
            auto* panel = new QFrame(&Dialog);
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            return panel;
        }
        case ControlKind::Static: {
            auto* label = new QLabel(&Dialog);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(AlignmentOf(c.Align) | Qt::AlignTop);
            // The text is set once the label knows whether it has a buddy.
            entry.RawText = text;
            return label;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(text, &Dialog);
            edit->setValidator(new Cp1252Validator(c.TextLimit, edit, c.UpperCase));
            return edit;
        }
        case ControlKind::ListBox:
            return CreateListBox(c);
        case ControlKind::ComboBox:
            return CreateComboBox(c);
    }
    return new QWidget(&Dialog);  // not reached: every kind is handled above
}

// A labelled frame as the old dialogs drew it: the line runs along the
// template's rectangle and the caption sits inside it at the top left, so that
// the frame holds what its rectangle holds and the caption takes only the room
// the template leaves it. (A caption drawn on the top line, as Qt's group boxes
// do, lands on the first row of controls of a low frame, and its line below
// them.)
QWidget* TemplateDialog::Impl::CreateGroup(const QString& text) {
    auto* group = new QFrame(&Dialog);
    group->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* caption = new QLabel(WithoutAccessKey(text), group);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setTextFormat(Qt::PlainText);
    return group;
}

void TemplateDialog::Impl::PlaceCaption(QWidget* group) const {
    auto* caption = group->findChild<QLabel*>(QStringLiteral("caption"));
    if (caption == nullptr) {
        return;
    }
    const int left = X(2);
    const int top = Y(1);
    const int width = std::min(caption->sizeHint().width(), group->width() - 2 * left);
    caption->setGeometry(left, top, std::max(0, width), BaseY);
}

QWidget* TemplateDialog::Impl::CreateButton(const ControlTemplate& c) {
    // A Cancel button that the template leaves to the platform ("Cancel")
    // shows Qt's standard text, in the language whose translation is
    // loaded; a text of its own ("&Abbruch") stands, with its access key.
    const QString text =
        c.Id == kIdCancelButton && c.Text == "Cancel" ? StandardCancelText() : FromUtf8(c.Text);
    auto* button = new QPushButton(text, &Dialog);
    if (c.Kind == ControlKind::DefaultPushButton) {
        button->setDefault(true);
        button->setAutoDefault(true);
    }
    const int id = c.Id;
    connect(button, &QPushButton::clicked, &Dialog, [this, id] {
        if (id == kIdOkButton) {
            Dialog.done(kIdOkButton);
        } else if (id == kIdCancelButton) {
            Dialog.done(kIdCancelButton);
        } else {
            Dialog.OnCommand(id, kClicked);
        }
    });
    return button;
}

// A push button keeps its template's place unless its text would not fit
// there (Qt's Cancel in some languages, a long label of one): then it grows
// evenly to both sides, by what its text needs with a blank clear of the
// frame on either side.
QRect TemplateDialog::Impl::WideEnough(const QPushButton& button, QRect rect) const {
    const QString text = WithoutAccessKey(button.text());
    if (text.isEmpty()) {
        return rect;
    }
    QStyleOptionButton opt;
    opt.initFrom(&button);
    opt.rect = QRect(QPoint(0, 0), rect.size());
    opt.text = button.text();
    const QRect room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &opt, &button);
    const QFontMetrics metrics = button.fontMetrics();
    const int need =
        metrics.horizontalAdvance(text) + 2 * metrics.horizontalAdvance(QLatin1Char(' '));
    const int extra = need - room.width();
    if (extra <= 0) {
        return rect;
    }
    return rect.adjusted(-(extra / 2), 0, extra - extra / 2, 0);
}

QWidget* TemplateDialog::Impl::CreateRadioButton(const ControlTemplate& c) {
    // The group's exclusiveness is kept here, on the user's clicks only:
    // setting one radio button leaves the others as they are.
    auto* radio = new QRadioButton(FromUtf8(c.Text), &Dialog);
    radio->setAutoExclusive(false);
    Radios.push_back(radio);
    const int id = c.Id;
    connect(radio, &QRadioButton::clicked, &Dialog, [this, radio, id] {
        for (QRadioButton* other : Radios) {
            other->setChecked(other == radio);
        }
        Dialog.OnCommand(id, kClicked);
    });
    return radio;
}

QWidget* TemplateDialog::Impl::CreateListBox(const ControlTemplate& c) {
    auto* list = new ListBoxView(c.EnterOpens, &Dialog);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(c.VScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // A narrow list shows what fits, as the old ones did, not "...".
    list->setTextElideMode(Qt::ElideNone);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Every line is as high as the first, so the view lays out a long list
    // without asking for its lines.
    list->setUniformItemSizes(true);
    if (c.TabStops) {
        list->setItemDelegate(new TabListDelegate(list));
    } else {
        list->setItemDelegate(new ListBoxDelegate(list));
    }
    const int id = c.Id;
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, &Dialog, [this, id] {
        if (QuietDepth == 0) {
            Dialog.OnCommand(id, kSelChange);
        }
    });
    connect(list, &QAbstractItemView::doubleClicked, &Dialog,
            [this, id] { Dialog.OnCommand(id, kDoubleClick); });
    connect(list, &ListBoxView::enterPressed, &Dialog,
            [this, id] { Dialog.OnCommand(id, kDoubleClick); });
    return list;
}

QWidget* TemplateDialog::Impl::CreateComboBox(const ControlTemplate& c) {
    auto* combo = new QComboBox(&Dialog);
    combo->setEditable(true);
    // The typed text stays as typed: no completion, nothing added.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setValidator(new Cp1252Validator(c.TextLimit, combo));
    combo->setEditText(FromUtf8(c.Text));
    const int id = c.Id;
    connect(combo, &QComboBox::currentIndexChanged, &Dialog, [this, id] {
        if (QuietDepth == 0) {
            Dialog.OnCommand(id, kSelChange);
        }
    });
    return combo;
}

void TemplateDialog::Impl::LinkLabelsToTheirControls() {
    // A label's access key moves the focus to the control it labels: the one
    // its template names, else the next control in tab order, which is the
    // template's order and runs on from the last control to the first.
    for (std::size_t i = 0; i < Controls.size(); ++i) {
        Entry& entry = Controls[i];
        if (entry.Kind != ControlKind::Static) {
            continue;
        }
        auto* label = static_cast<QLabel*>(entry.Widget);
        if (!entry.NoPrefix) {
            QWidget* target = nullptr;
            if (entry.LabelFor != 0) {
                const Entry* named = Find(entry.LabelFor);
                if (named != nullptr && TakesFocus(named->Kind)) {
                    target = named->Widget;
                }
            }
            for (std::size_t step = 1; target == nullptr && step < Controls.size(); ++step) {
                const Entry& next = Controls[(i + step) % Controls.size()];
                if (TakesFocus(next.Kind)) {
                    target = next.Widget;
                }
            }
            label->setBuddy(target);
        }
        const bool showsAsIs = entry.NoPrefix || label->buddy() != nullptr;
        label->setText(showsAsIs ? entry.RawText : WithoutAccessKey(entry.RawText));
    }
}

void TemplateDialog::Impl::LowerFrames() {
    // Frames lie below everything, and a larger frame below the smaller ones
    // inside it; lowering moves a widget to the bottom, so the largest goes last.
    std::vector<QWidget*> frames;
    for (const Entry& entry : Controls) {
        if (IsFrame(entry.Kind)) {
            frames.push_back(entry.Widget);
        }
    }
    std::stable_sort(frames.begin(), frames.end(), [](const QWidget* a, const QWidget* b) {
        return a->width() * a->height() < b->width() * b->height();
    });
    for (QWidget* frame : frames) {
        frame->lower();
    }
}

void TemplateDialog::Impl::PlaceAsTemplate(const DialogTemplate& tmpl, QWidget* parent) {
    Dialog.setFixedSize(X(tmpl.W), Y(tmpl.H));
    // The template's place, relative to the owner's client area or the screen;
    // callers usually move the dialog after this.
    const QPoint offset(X(tmpl.X), Y(tmpl.Y));
    if (parent != nullptr) {
        Dialog.move(parent->mapToGlobal(offset));
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        Dialog.move(screen->geometry().topLeft() + offset);
    } else {
        Dialog.move(offset);
    }
}

TemplateDialog::TemplateDialog(const DialogTemplate& tmpl, QWidget* parent)
    : QDialog(parent), impl_(std::make_unique<Impl>(*this)) {
    setObjectName(FromUtf8(tmpl.Name));
    setWindowTitle(FromUtf8(tmpl.Caption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    impl_->SetUpCollator();
    impl_->MeasureBaseUnits();
    for (const ControlTemplate& c : tmpl.Controls) {
        impl_->AddControl(c);
    }
    impl_->LinkLabelsToTheirControls();
    impl_->LowerFrames();
    impl_->PlaceAsTemplate(tmpl, parent);
}

TemplateDialog::~TemplateDialog() {
    // The controls outlive this body; whatever they signal while QWidget
    // destroys them must not reach the responses of a dialog that is gone.
    for (const Entry& entry : impl_->Controls) {
        entry.Widget->disconnect(this);
    }
}

int TemplateDialog::BaseUnitX() const {
    return qRound(impl_->BaseX);
}

QRect TemplateDialog::UnitsToPixels(int x, int y, int w, int h) const {
    return impl_->Rect(x, y, w, h);
}

int TemplateDialog::BaseUnitY() const {
    return impl_->BaseY;
}

QWidget* TemplateDialog::Control(int id) const {
    const Entry* entry = impl_->Need(id, kAnyKind, "Control");
    return entry != nullptr ? entry->Widget : nullptr;
}

void TemplateDialog::SetCaption(const std::string& text) {
    setWindowTitle(FromCp1252(text));
}

void TemplateDialog::SetControlText(std::uint16_t controlId, const std::string& text) {
    SetText(controlId, text);
}

QWidget* TemplateDialog::ControlAt(int index) const {
    if (index < 0 || index >= static_cast<int>(impl_->Controls.size())) {
        return nullptr;
    }
    return impl_->Controls[static_cast<std::size_t>(index)].Widget;
}

std::string TemplateDialog::ControlText(int id) const {
    const Entry* entry = impl_->Need(id, kTextKinds, "ControlText");
    if (entry == nullptr) {
        return {};
    }
    QWidget* widget = entry->Widget;
    if (entry->Kind == ControlKind::Static) {
        return ToCp1252(entry->RawText);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return ToCp1252(button->text());
    }
    if (entry->Kind == ControlKind::GroupBox) {
        return ToCp1252(entry->RawText);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return ToCp1252(edit->text());
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        return ToCp1252(combo->currentText());
    }
    return {};
}

void TemplateDialog::SetText(int id, const std::string& text) {
    Entry* entry = impl_->Need(id, kTextKinds, "SetText");
    if (entry == nullptr) {
        return;
    }
    const QString value = FromCp1252(text);
    QWidget* widget = entry->Widget;
    if (entry->Kind == ControlKind::Static) {
        auto* label = static_cast<QLabel*>(widget);
        entry->RawText = value;
        const bool showsAsIs = entry->NoPrefix || label->buddy() != nullptr;
        label->setText(showsAsIs ? value : WithoutAccessKey(value));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            push->setGeometry(impl_->WideEnough(*push, entry->TemplateRect));
        }
    } else if (entry->Kind == ControlKind::GroupBox) {
        entry->RawText = value;
        if (auto* caption = widget->findChild<QLabel*>(QStringLiteral("caption"))) {
            caption->setText(WithoutAccessKey(value));
            impl_->PlaceCaption(widget);
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // Select the first entry that begins with the text, as the old combo
        // boxes did, then put the text back as it was given.
        Quiet quiet(impl_->QuietDepth);
        int match = -1;
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemText(i).startsWith(value, Qt::CaseInsensitive)) {
                match = i;
                break;
            }
        }
        combo->setCurrentIndex(match);
        combo->setEditText(value);
    }
}

bool TemplateDialog::IsChecked(int id) const {
    const Entry* entry = impl_->Need(id, kCheckKinds, "IsChecked");
    if (entry == nullptr) {
        return false;
    }
    auto* button = qobject_cast<QAbstractButton*>(entry->Widget);
    return button != nullptr && button->isCheckable() && button->isChecked();
}

void TemplateDialog::SetChecked(int id, bool checked) {
    const Entry* entry = impl_->Need(id, kCheckKinds, "SetChecked");
    if (entry == nullptr) {
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(entry->Widget);
        button != nullptr && button->isCheckable()) {
        button->setChecked(checked);
    }
}

void TemplateDialog::EnableControl(int id, bool enabled) {
    if (QWidget* widget = Control(id)) {
        widget->setEnabled(enabled);
    }
}

void TemplateDialog::ListClear(int id) {
    if (auto* list = impl_->As<ListBoxView>(id, kListKinds, "ListClear")) {
        Quiet quiet(impl_->QuietDepth);
        list->Lines().Clear();
        if (auto* delegate = qobject_cast<TabListDelegate*>(list->itemDelegate())) {
            delegate->ResetMeasure();
        }
    }
}

int TemplateDialog::ListAdd(int id, const std::string& text) {
    const Entry* entry = impl_->Need(id, kListKinds, "ListAdd");
    auto* list = entry != nullptr ? qobject_cast<ListBoxView*>(entry->Widget) : nullptr;
    if (list == nullptr) {
        return -1;
    }
    Quiet quiet(impl_->QuietDepth);
    const LineBlock& lines = list->Lines().Lines();
    int row = static_cast<int>(lines.Count());
    if (entry->Sorted) {
        // After the lines that compare equal, so equal lines keep their order.
        const QString line = FromCp1252(text);
        int low = 0;
        int high = row;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            const QString other = FromCp1252(lines.Line(static_cast<std::size_t>(mid)));
            if (impl_->Collator.compare(line, other) < 0) {
                high = mid;
            } else {
                low = mid + 1;
            }
        }
        row = low;
    }
    list->Lines().InsertLine(row, text);
    if (auto* delegate = qobject_cast<TabListDelegate*>(list->itemDelegate())) {
        delegate->Measure(text, *list);
    }
    return row;
}

void TemplateDialog::ListSetLines(int id, LineBlock lines) {
    const Entry* entry = impl_->Need(id, kListKinds, "ListSetLines");
    auto* list = entry != nullptr ? qobject_cast<ListBoxView*>(entry->Widget) : nullptr;
    if (list == nullptr) {
        return;
    }
    if (entry->Sorted) {
        ListClear(id);
        for (std::size_t i = 0; i < lines.Count(); ++i) {
            ListAdd(id, std::string(lines.Line(i)));
        }
        return;
    }
    Quiet quiet(impl_->QuietDepth);
    if (auto* delegate = qobject_cast<TabListDelegate*>(list->itemDelegate())) {
        delegate->ResetMeasure();
        for (std::size_t i = 0; i < lines.Count(); ++i) {
            delegate->Measure(lines.Line(i), *list);
        }
    }
    list->Lines().SetLines(std::move(lines));
}

void TemplateDialog::ListSetLines(int id, const std::vector<std::string>& lines) {
    LineBlock block;
    for (const std::string& line : lines) {
        block.Add(line);
    }
    ListSetLines(id, std::move(block));
}

int TemplateDialog::ListCount(int id) const {
    auto* list = impl_->As<ListBoxView>(id, kListKinds, "ListCount");
    return list != nullptr ? list->Lines().rowCount() : 0;
}

std::string TemplateDialog::ListText(int id, int index) const {
    auto* list = impl_->As<ListBoxView>(id, kListKinds, "ListText");
    if (list == nullptr || index < 0 || index >= list->Lines().rowCount()) {
        return {};
    }
    return std::string(list->Lines().Lines().Line(static_cast<std::size_t>(index)));
}

int TemplateDialog::ListSelection(int id) const {
    auto* list = impl_->As<ListBoxView>(id, kListKinds, "ListSelection");
    return list != nullptr ? list->Selection() : -1;
}

void TemplateDialog::ListSetSelection(int id, int index) {
    auto* list = impl_->As<ListBoxView>(id, kListKinds, "ListSetSelection");
    if (list == nullptr) {
        return;
    }
    Quiet quiet(impl_->QuietDepth);
    const QModelIndex line = list->Lines().index(index, 0);
    // An invalid index clears the selection and the focus mark alike.
    list->selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
    if (line.isValid()) {
        list->scrollTo(line, QAbstractItemView::EnsureVisible);
    }
}

int TemplateDialog::ListTopIndex(int id) const {
    auto* list = impl_->As<ListBoxView>(id, kListKinds, "ListTopIndex");
    // Scrolling is by whole lines, so the scroll bar's value is the top line.
    return list != nullptr ? list->verticalScrollBar()->value() : 0;
}

void TemplateDialog::ListSetTopIndex(int id, int index) {
    auto* list = impl_->As<ListBoxView>(id, kListKinds, "ListSetTopIndex");
    if (list == nullptr) {
        return;
    }
    list->doItemsLayout();
    list->verticalScrollBar()->setValue(index);
}

void TemplateDialog::ListSetTabStops(int id, const std::vector<int>& stops) {
    auto* list = impl_->As<ListBoxView>(id, kListKinds, "ListSetTabStops");
    if (list == nullptr) {
        return;
    }
    auto* delegate = qobject_cast<TabListDelegate*>(list->itemDelegate());
    if (delegate == nullptr) {
        QAbstractItemDelegate* old = list->itemDelegate();
        delegate = new TabListDelegate(list);
        list->setItemDelegate(delegate);
        delete old;
    }
    delegate->SetTabStops(stops);
    // The widest columns count against the new stops.
    delegate->ResetMeasure();
    const LineBlock& lines = list->Lines().Lines();
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        delegate->Measure(lines.Line(i), *list);
    }
    list->viewport()->update();
}

void TemplateDialog::ListSetColumnFloor(int id, const std::vector<std::string>& widest) {
    auto* list = impl_->As<ListBoxView>(id, kListKinds, "ListSetColumnFloor");
    if (list == nullptr) {
        return;
    }
    if (auto* delegate = qobject_cast<TabListDelegate*>(list->itemDelegate())) {
        delegate->SetColumnFloor(widest, *list);
        list->viewport()->update();
    }
}

void TemplateDialog::ComboSetItems(int id, const std::vector<std::string>& items) {
    auto* combo = impl_->As<QComboBox>(id, kComboKinds, "ComboSetItems");
    if (combo == nullptr) {
        return;
    }
    Quiet quiet(impl_->QuietDepth);
    const QString text = combo->currentText();
    combo->clear();
    for (const std::string& item : items) {
        combo->addItem(FromCp1252(item));
    }
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

int TemplateDialog::ComboSelection(int id) const {
    auto* combo = impl_->As<QComboBox>(id, kComboKinds, "ComboSelection");
    return combo != nullptr ? combo->currentIndex() : -1;
}

void TemplateDialog::CenterOnScreen() {
    impl_->Centred = true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect d = screen->geometry();
    const QRect frame = FrameRect();
    const double x = d.left() + d.width() / 2.0 - frame.width() / 2.0;
    const double y = d.top() + d.height() / 2.0 - frame.height() / 2.0;
    move(static_cast<int>(x), static_cast<int>(y));
}

void TemplateDialog::MoveTo(int x, int y) {
    impl_->Centred = false;
    move(x, y);
}

void TemplateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (impl_->Centred && !event->spontaneous()) {
        // Only the first showing: later the user may have moved it.
        CenterOnScreen();
        impl_->Centred = false;
    }
}

QRect TemplateDialog::FrameRect() const {
    return frameGeometry();
}

void TemplateDialog::OnCommand(int /*id*/, int /*notification*/) {}

bool TemplateDialog::OnOk() {
    return true;
}

bool TemplateDialog::OnCancel() {
    return true;
}

// Every way of closing comes here: the OK and Cancel buttons, Enter on the
// default button, Escape, the window's close button and accept()/reject().
void TemplateDialog::done(int result) {
    if (impl_->Deciding) {
        // A response that closes the dialog itself.
        impl_->ClosedWhileDeciding = true;
        QDialog::done(result);
        return;
    }
    const bool isOk = result == kIdOkButton;
    const bool isCancel = result == QDialog::Rejected || result == kIdCancelButton;
    if (isOk || isCancel) {
        impl_->Deciding = true;
        impl_->ClosedWhileDeciding = false;
        const bool allowed = isOk ? OnOk() : OnCancel();
        impl_->Deciding = false;
        if (!allowed || impl_->ClosedWhileDeciding) {
            return;
        }
        result = isOk ? kIdOkButton : kIdCancelButton;
    }
    QDialog::done(result);
}

}  // namespace novek
