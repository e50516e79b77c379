#include "platform/file_dialog.hpp"

#include <QAbstractProxyModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <utility>

#include "platform/cp1252_validator.hpp"

namespace novek {

namespace {

// The file system model behind an index of the chooser's views, and the
// index in it.
const QFileSystemModel* SourceOf(QModelIndex& index) {
    const QAbstractItemModel* model = index.model();
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
        index = proxy->mapToSource(index);
        model = index.model();
    }
    return qobject_cast<const QFileSystemModel*>(model);
}

constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// Qt's file model writes sizes and dates in the locale of the environment,
// which need not be the program's language: a German user whose desktop
// speaks English read "15 Mar 2024". These columns speak the program's.
// No MIME type knows calendar files, so their type would read "unknown".
class LocaleColumnDelegate : public QStyledItemDelegate {
public:
    LocaleColumnDelegate(QString fileType, QObject* parent)
        : QStyledItemDelegate(parent), fileType_(std::move(fileType)) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = ChooserColumnText(index, fileType_);
    }

private:
    QString fileType_;
};

// Each column of the detailed view as wide as its widest entry, and the
// dialog as wide as the columns need, as far as the screen allows.
void FitColumns(QFileDialog& dialog, QTreeView& view) {
    QHeaderView* header = view.header();
    const int columns = header->count();
    int others = 0;
    for (int c = 1; c < columns; ++c) {
        view.resizeColumnToContents(c);
        others += header->sectionSize(c);
    }
    // The name keeps the room it had.
    const int name = std::max(header->sectionSize(0), header->sectionSizeHint(0));
    const int missing = name + others - view.viewport()->width();
    if (missing <= 0) {
        return;
    }
    int width = dialog.width() + missing;
    if (const QScreen* screen = dialog.screen()) {
        width = std::min(width, screen->availableGeometry().width());
    }
    dialog.resize(width, dialog.height());
}

}  // namespace

QString ChooserColumnText(const QModelIndex& index, const QString& fileType) {
    QModelIndex source = index;
    const QFileSystemModel* model = SourceOf(source);
    if (model == nullptr) {
        return index.data().toString();
    }
    const QLocale locale;
    if (source.column() == kSizeColumn && !model->isDir(source)) {
        return locale.formattedDataSize(model->size(source));
    }
    if (source.column() == kDateColumn) {
        return locale.toString(model->lastModified(source), QLocale::ShortFormat);
    }
    if (source.column() == kTypeColumn && !fileType.isEmpty() && !model->isDir(source) &&
        model->fileName(source.siblingAtColumn(0))
            .endsWith(QLatin1String(".kal"), Qt::CaseInsensitive)) {
        return fileType;
    }
    return index.data().toString();
}

std::optional<std::string> ChooseCalendarFile(QWidget* parent, const std::string& caption,
                                              const std::string& startPath,
                                              const std::string& fileType) {
    // Start at the current file when it exists, else in its folder when that
    // exists, else wherever the chooser starts by itself.
    QString start;
    if (!startPath.empty()) {
        const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(startPath)));
        if (info.exists()) {
            start = info.absoluteFilePath();
        } else if (info.absoluteDir().exists()) {
            start = info.absolutePath();
        }
    }
    // The patterns alone label the filter, so it reads the same in every language.
    QFileDialog dialog(parent, FromCp1252(caption), start, QStringLiteral("*.kal *.KAL"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own chooser, where the desktop offers none of its own.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        auto* delegate = new LocaleColumnDelegate(FromCp1252(fileType), view);
        view->setItemDelegateForColumn(kSizeColumn, delegate);
        view->setItemDelegateForColumn(kTypeColumn, delegate);
        view->setItemDelegateForColumn(kDateColumn, delegate);
        if (auto* model = dialog.findChild<QFileSystemModel*>()) {
            // The model fills in rows, sizes and types as it reads them: fit
            // once each time it has added or changed a batch.
            auto* refit = new QTimer(view);
            refit->setSingleShot(true);
            refit->setInterval(0);
            QObject::connect(refit, &QTimer::timeout, view,
                             [&dialog, view] { FitColumns(dialog, *view); });
            const auto later = [refit] { refit->start(); };
            QObject::connect(model, &QFileSystemModel::directoryLoaded, refit, later);
            QObject::connect(model, &QAbstractItemModel::rowsInserted, refit, later);
            QObject::connect(model, &QAbstractItemModel::dataChanged, refit, later);
            QObject::connect(model, &QAbstractItemModel::layoutChanged, refit, later);
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = dialog.selectedFiles().constFirst();
    return QFile::encodeName(QFileInfo(chosen).absoluteFilePath()).toStdString();
}

}  // namespace novek
