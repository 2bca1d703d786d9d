#include "forms/screen_fit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWidget>
#include <QWindow>

#include <algorithm>

void fit_window_to(QWidget &window, const QRect &available)
{
    const QSize frame = window.frameGeometry().size() - window.size();
    // A window that fits keeps its size, whatever its layouts would like; one that does not
    // only ever shrinks.
    const QSize room = available.size() - frame;
    if (window.width() <= room.width() && window.height() <= room.height())
        return;
    // Never below what the layouts need: a screen far too small keeps the window partly off it.
    const QSize fitted =
        window.size().boundedTo(room).expandedTo(window.minimumSizeHint()).boundedTo(window.size());
    if (fitted == window.size())
        return;
    window.setFixedSize(fitted);
    window.move(available.topLeft());
}

namespace {

// Content that must scroll anyway scrolls at the height its layouts prefer, not squeezed to
// the least they allow: the space between its rows stays as drawn. Content that fits the
// view at its least height takes the view's.
class NaturalHeight : public QObject
{
public:
    explicit NaturalHeight(QScrollArea &scroll)
        : QObject(&scroll), scroll(scroll), content(scroll.widget())
    {
        scroll.installEventFilter(this);
        content->installEventFilter(this);
    }

protected:
    // Compares addresses only: while the scroll area is being destroyed its children still
    // send events here, and it is no longer a QScrollArea to ask.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((watched == &scroll && event->type() == QEvent::Resize) ||
            (watched == content && event->type() == QEvent::LayoutRequest))
            update();
        return QObject::eventFilter(watched, event);
    }

private:
    void update()
    {
        if (!content || !content->layout())
            return;
        const QSize least = content->layout()->totalMinimumSize();
        const QSize preferred = content->layout()->totalSizeHint();
        const int view = scroll.height() - 2 * scroll.frameWidth();
        const int height = least.height() > view ? qMax(least.height(), preferred.height()) : 0;
        if (content->minimumHeight() != height)
            content->setMinimumHeight(height);
    }

    QScrollArea &scroll;
    QPointer<QWidget> content;
};

} // namespace

QScrollArea *scroll_central_widget(QMainWindow &window, const QString &name)
{
    if (auto *scroll = qobject_cast<QScrollArea *>(window.centralWidget());
        scroll && scroll->objectName() == name)
        return scroll;
    QWidget *content = window.takeCentralWidget();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    window.setCentralWidget(scroll);
    new NaturalHeight(*scroll);
    return scroll;
}

namespace {

// The layouts of a form from layout down, without those of other windows (a list's popup).
QList<QLayout *> layouts_under(QLayout *layout)
{
    QList<QLayout *> found{layout};
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QLayout *inner = item->layout())
            found << layouts_under(inner);
        else if (QWidget *w = item->widget(); w && w->layout() && !w->isWindow())
            found << layouts_under(w->layout());
    }
    return found;
}

class WidthFit
{
public:
    explicit WidthFit(QWidget &part)
        : part(part), floor(part.style()->pixelMetric(QStyle::PM_LayoutLeftMargin))
    {
    }

    // The least width of part, every size computed afresh.
    int needed_now()
    {
        needed(part.layout());
        return part.layout()->totalMinimumSize().width();
    }

    // Lists and one-line labels whose forms let them be laid out narrower than their texts
    // (room to spare hides that) stay at least as wide as their texts, within the widths
    // their forms allow.
    void keep_texts_whole()
    {
        for (QWidget *w : part.findChildren<QWidget *>()) {
            const auto *label = qobject_cast<QLabel *>(w);
            if (!qobject_cast<QComboBox *>(w) && !(label && !label->wordWrap()))
                continue;
            const int whole = qMin(w->maximumWidth(), w->sizeHint().width());
            if (w->minimumWidth() < whole)
                w->setMinimumWidth(whole);
        }
    }

    void run(int width)
    {
        keep_texts_whole();
        if (needed(part.layout()) <= width)
            return;
        let_spacers_shrink();
        relax(part.layout(), width, true);
    }

private:
    // The minimum width of a layout, with every size cached below part computed again.
    int needed(QLayout *layout)
    {
        for (QLayout *l : layouts_under(part.layout()))
            l->invalidate();
        // A widget's item in its parent's layout keeps its sizes until the widget says they
        // changed.
        for (QWidget *w : part.findChildren<QWidget *>())
            w->updateGeometry();
        return layout->minimumSize().width();
    }

    int needed(QLayoutItem *item)
    {
        if (QLayout *layout = item->layout())
            return needed(layout);
        needed(part.layout());
        return item->minimumSize().width();
    }

    // The spacers at either end of a row are room, not content: a fixed one may give up its
    // width. Those between two items keep them apart.
    void let_spacers_shrink()
    {
        for (QLayout *layout : layouts_under(part.layout())) {
            if (!is_row(layout))
                continue;
            int first = layout->count();
            int last = -1;
            for (int i = 0; i < layout->count(); ++i) {
                if (!layout->itemAt(i)->spacerItem()) {
                    first = qMin(first, i);
                    last = i;
                }
            }
            for (int i = 0; i < layout->count(); ++i) {
                QSpacerItem *spacer = layout->itemAt(i)->spacerItem();
                if (!spacer || (i > first && i < last))
                    continue;
                const QSizePolicy policy = spacer->sizePolicy();
                if (policy.horizontalPolicy() & QSizePolicy::ShrinkFlag)
                    continue;
                const QSize hint = spacer->sizeHint();
                spacer->changeSize(
                    hint.width(), hint.height(),
                    QSizePolicy::Policy(policy.horizontalPolicy() | QSizePolicy::ShrinkFlag),
                    policy.verticalPolicy());
            }
            layout->invalidate();
        }
    }

    static bool is_row(const QLayout *layout)
    {
        const auto *box = qobject_cast<const QBoxLayout *>(layout);
        return box && (box->direction() == QBoxLayout::LeftToRight ||
                       box->direction() == QBoxLayout::RightToLeft);
    }

    // The items of a layout that show something, widest first.
    QList<QLayoutItem *> shown_items(QLayout *layout)
    {
        QList<QLayoutItem *> items;
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (!item->spacerItem() && !item->isEmpty())
                items << item;
        }
        needed(layout);
        std::stable_sort(items.begin(), items.end(), [](QLayoutItem *a, QLayoutItem *b) {
            return a->minimumSize().width() > b->minimumSize().width();
        });
        return items;
    }

    // Narrows the side margins wider than the style's by up to excess, each side by its share.
    void squeeze_margins(QLayout *layout, int excess)
    {
        QMargins m = layout->contentsMargins();
        const int left = qMax(0, m.left() - floor);
        const int right = qMax(0, m.right() - floor);
        const int take = qMin(excess, left + right);
        if (take <= 0)
            return;
        const int from_left = take * left / (left + right);
        m.setLeft(m.left() - from_left);
        m.setRight(m.right() - (take - from_left));
        layout->setContentsMargins(m);
    }

    bool relax_item(QLayoutItem *item, int target, bool may_stack)
    {
        if (QLayout *layout = item->layout())
            return relax(layout, target, may_stack);
        QWidget *w = item->widget();
        if (!w || !w->layout() || w->isWindow())
            return needed(item) <= target;
        // The widget's own frame around its layout.
        needed(w->layout());
        const int frame =
            w->layout()->totalMinimumSize().width() - w->layout()->minimumSize().width();
        return relax(w->layout(), target - frame, may_stack);
    }

    // The least change that makes layout need no more than target: its own margins first,
    // then what it holds; a row whose items cannot give way enough side by side is stacked
    // (only where may_stack), and its items then get the whole width each.
    bool relax(QLayout *layout, int target, bool may_stack)
    {
        int need = needed(layout);
        if (need <= target)
            return true;
        QHash<QLayout *, QMargins> before;
        if (is_row(layout)) {
            for (QLayout *l : layouts_under(layout))
                before.insert(l, l->contentsMargins());
        }
        squeeze_margins(layout, need - target);
        need = needed(layout);
        if (need <= target)
            return true;
        const QMargins m = layout->contentsMargins();
        const int inner = target - m.left() - m.right();
        if (!is_row(layout)) {
            for (QLayoutItem *item : shown_items(layout)) {
                if (needed(item) > inner)
                    relax_item(item, inner, may_stack);
            }
            return needed(layout) <= target;
        }
        // Side by side, each item in turn takes what is still too much.
        const QList<QLayoutItem *> items = shown_items(layout);
        const bool stackable = may_stack && items.size() > 1;
        for (QLayoutItem *item : items) {
            need = needed(layout);
            if (need <= target)
                return true;
            relax_item(item, needed(item) - (need - target), may_stack && !stackable);
        }
        if (needed(layout) <= target || !stackable)
            return needed(layout) <= target;
        // Narrower margins are no longer needed once the items stand one under another.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            it.key()->setContentsMargins(it.value());
        stack(static_cast<QBoxLayout *>(layout));
        return relax(layout, target, true);
    }

    static void stack(QBoxLayout *row)
    {
        row->setDirection(QBoxLayout::TopToBottom);
        for (int i = 0; i < row->count(); ++i) {
            QLayoutItem *item = row->itemAt(i);
            if (QSpacerItem *spacer = item->spacerItem()) {
                // What kept the items apart or centred them in the row.
                spacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
                continue;
            }
            QWidget *w = item->widget();
            if (!w)
                continue;
            auto *frame = qobject_cast<QFrame *>(w);
            if (frame && frame->frameShape() == QFrame::VLine) {
                frame->setFrameShape(QFrame::HLine);
                const QSizePolicy p = frame->sizePolicy();
                frame->setSizePolicy(p.verticalPolicy(), p.horizontalPolicy());
            } else if (!(w->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) ||
                       w->maximumWidth() < QWIDGETSIZE_MAX) {
                // An item no wider than its content or its form allows stays in the middle.
                row->setAlignment(w, Qt::AlignHCenter);
            }
        }
        row->invalidate();
    }

    QWidget &part;
    const int floor;
};

// Follows the window's frame and screen, and fits the window again when either changes.
class ScreenFollower : public QObject
{
public:
    ScreenFollower(QWidget &window, const std::function<void(const QRect &)> &fit)
        : QObject(&window), window(window), fit(fit)
    {
        window.installEventFilter(this);
        if (QWindow *handle = window.windowHandle())
            connect(handle, &QWindow::screenChanged, this, [this] { check(); });
        check();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window manager's frame arrives with a move (the frame's size changes where the
        // window itself stays); a new screen with a show or a move.
        if (watched == &window &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
             event->type() == QEvent::Show))
            check();
        return QObject::eventFilter(watched, event);
    }

private:
    void check()
    {
        QScreen *screen = window.screen();
        if (!screen || !window.isVisible())
            return;
        const QSize frame = window.frameGeometry().size() - window.size();
        if (screen == fitted_screen && frame == fitted_frame &&
            screen->availableGeometry() == fitted_area)
            return;
        if (screen != fitted_screen) {
            if (fitted_screen)
                disconnect(fitted_screen, nullptr, this, nullptr);
            connect(screen, &QScreen::availableGeometryChanged, this, [this] { check(); });
        }
        fitted_screen = screen;
        fitted_frame = frame;
        fitted_area = screen->availableGeometry();
        fit(fitted_area);
    }

    QWidget &window;
    const std::function<void(const QRect &)> fit;
    QPointer<QScreen> fitted_screen;
    QSize fitted_frame;
    QRect fitted_area;
};

} // namespace

namespace {

// Keeps a part within its width as its content changes: a longer text, more items in a list.
class WidthKeeper : public QObject
{
public:
    explicit WidthKeeper(QWidget &part) : QObject(&part), part(part)
    {
        setObjectName(QStringLiteral("km_width_keeper"));
        part.installEventFilter(this);
    }

    void keep(int new_width)
    {
        width = new_width;
        given_up = -1;
        WidthFit(part).keep_texts_whole();
        fit(WidthFit(part).needed_now());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A layout asks to be laid out again once what it holds has changed; its sizes are
        // then computed afresh.
        if (watched == &part && event->type() == QEvent::LayoutRequest && part.layout()) {
            WidthFit(part).keep_texts_whole();
            fit(part.layout()->totalMinimumSize().width());
        } else if (watched == &part && event->type() == QEvent::Show)
            fit(WidthFit(part).needed_now());
        return QObject::eventFilter(watched, event);
    }

private:
    void fit(int needed)
    {
        // What cannot be made narrower is not tried again until it needs another width.
        if (needed <= width || needed == given_up)
            return;
        WidthFit fitting(part);
        fitting.run(width);
        const int after = fitting.needed_now();
        given_up = after > width ? after : -1;
    }

    QWidget &part;
    int width = 0;
    int given_up = -1;
};

} // namespace

void fit_to_width(QWidget &part, int width)
{
    if (!part.layout())
        return;
    auto *keeper = part.findChild<WidthKeeper *>(QStringLiteral("km_width_keeper"),
                                                 Qt::FindDirectChildrenOnly);
    if (!keeper)
        keeper = new WidthKeeper(part);
    keeper->keep(width);
}

void keep_fitted_to_screen(QWidget &window, const std::function<void(const QRect &)> &fit)
{
    new ScreenFollower(window, fit);
}

namespace {

class FittedTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->text.isEmpty() || !option->rect.isValid())
            return;
        // The style keeps this much free on either side of an item's text.
        const QWidget *view = option->widget;
        QStyle *style = view ? view->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QRect room = option->rect.adjusted(margin, 0, -margin, 0);
        const int flags =
            int(option->displayAlignment) |
            (option->features & QStyleOptionViewItem::WrapText ? Qt::TextWordWrap : 0);
        QFont font = option->font;
        const auto fits = [&](const QFont &f) {
            const QSize needed =
                QFontMetrics(f)
                    .boundingRect(QRect(0, 0, room.width(), 100000), flags, option->text)
                    .size();
            return needed.width() <= room.width() && needed.height() <= room.height();
        };
        constexpr qreal smallest_points = 6;
        while (!fits(font) && font.pointSizeF() > smallest_points)
            font.setPointSizeF(qMax(smallest_points, font.pointSizeF() - 1));
        option->font = font;
        option->fontMetrics = QFontMetrics(font);
    }
};

} // namespace

void fit_cell_texts(QAbstractItemView &view)
{
    view.setItemDelegate(new FittedTextDelegate(&view));
}
