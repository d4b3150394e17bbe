/*
 * Most calls from the views pass straight on to a function in handlers; while that function is not
 * connected, an action does nothing and a question gets -1, an empty string or an empty record.
 * Three paths do more: routine searches the plan rows held here, show_hours passes on a single
 * request, and markdown fills a list model in up to two steps, keeping its state in properties of
 * that model.
 */
#include "ui/store.h"

#include "ui/markdown_block.h"

#include <QJSValue>
#include <QTimer>

namespace ui {

namespace {
QPointer<Store> registered;
} // namespace

// The list models exist from construction on, so routine can read m_days before any handler is
// connected.
Store::Store(QObject* parent)
    : QObject(parent)
    , m_tasks(ListModel::of<Task>(this))
    , m_planned(ListModel::of<PlannedDay>(this))
    , m_goals(ListModel::of<Goal>(this))
    , m_palette(ListModel::of<QColor>(this))
    , m_days(ListModel::of<Day>(this))
    , m_statistics_goals(ListModel::of<bool>(this))
    , m_variants(ListModel::of<QString>(this))
    , m_blocks(ListModel::of<Block>(this)) {
}

Store* Store::create(QQmlEngine* engine, QJSEngine* js) {
    return singleton(registered, engine, js);
}

void Store::register_instance(Store* store) {
    registered = store;
}

QString Store::add(const Task& task, int day, bool top) {
    return handlers.add ? handlers.add(task, day, top) : QString();
}

void Store::check(const QString& task_id, int n) {
    if (handlers.check)
        handlers.check(task_id, n);
}

// Lookups answer -1 ("none") while nothing is connected, never a row that may exist.
int Store::clock(const QString& text) {
    return handlers.clock ? handlers.clock(text) : -1;
}

void Store::complete(const QString& task_id, int from, int to) {
    if (handlers.complete)
        handlers.complete(task_id, from, to);
}

// Without a handler the answer is a Date of zeros, which stands for an absent date.
Date Store::date(int day) {
    return handlers.date ? handlers.date(day) : Date();
}

void Store::done() {
    if (handlers.done)
        handlers.done();
}

void Store::edit(const Task& task, int day) {
    if (handlers.edit)
        handlers.edit(task, day);
}

void Store::goal_archive(const QString& goal_id) {
    if (handlers.goal_archive)
        handlers.goal_archive(goal_id);
}

int Store::goal_index(const QString& goal_id) {
    return handlers.goal_index ? handlers.goal_index(goal_id) : -1;
}

void Store::goal_move(int from, int to) {
    if (handlers.goal_move)
        handlers.goal_move(from, to);
}

void Store::goal_save(const QString& id, const QString& name, const QString& description, const QColor& color) {
    if (handlers.goal_save)
        handlers.goal_save(id, name, description, color);
}

int Store::index_of(const QString& task_id) {
    return handlers.index_of ? handlers.index_of(task_id) : -1;
}

// Fills the given model, or a new one, with the blocks of the text. If markdown_head yields the
// first rows, they are set at once and the whole parse follows later; otherwise the whole text is
// parsed before returning.
ListModel* Store::markdown(const QString& text, ListModel* into) {
    auto* model = into;
    if (!model) {
        model = ListModel::of<MarkdownBlock>();
        // The new model has no parent, so the script engine owns it and frees it once no script
        // refers to it.
        QJSEngine::setObjectOwnership(model, QJSEngine::JavaScriptOwnership);
    }
    // The model keeps the text it stands for: the same text again (creation reports it twice) changes nothing.
    static constexpr const char* shown = "markdown_text";
    // A new model lacks the property, and an invalid QVariant reads as an empty string: without
    // isValid, a first call with an empty text would return here before any rows were set.
    if (const QVariant last = model->property(shown); last.isValid() && last.toString() == text)
        return model;
    model->setProperty(shown, text);
    // Each call stands for the model's text: a whole parse still to come for an earlier text is dropped.
    static constexpr const char* asked = "markdown_asked";
    // A missing property counts as 0, so the first call is 1. If text A queues its parse as call 1
    // and text B then makes it 2, A's parse finds 2 instead of 1 and leaves B's rows alone.
    const int call = model->property(asked).toInt() + 1;
    model->setProperty(asked, call);
    auto head = handlers.markdown_head ? handlers.markdown_head(text) : std::nullopt;
    if (!head) {
        model->set_rows(handlers.markdown ? handlers.markdown(text) : QList<QVariant>());
        return model;
    }
    model->set_rows(std::move(*head));
    // Runs after this call has returned, so it keeps its own copy of the text and checks that
    // store, model and handler are still there.
    auto rest = [store = QPointer<Store>(this), model = QPointer<ListModel>(model), text, call] {
        if (store && model && model->property(asked).toInt() == call && store->handlers.markdown)
            model->set_rows(store->handlers.markdown(text));
    };
    if (handlers.after_frame)
        handlers.after_frame(std::move(rest));
    else
        QTimer::singleShot(0, model, std::move(rest));
    return model;
}

// Finds the text a view stands for and fills its model with it. Both are required: without a
// model, markdown would make a new one that nobody receives.
void Store::markdown_of(QObject* view, ListModel* into) {
    if (!view || !into)
        return;
    const QVariant host = view->property("description_of");
    QString text;
    // The host may be a task record, an object, a map or a script value, and each gives up its
    // description differently. A null object, or a view without description_of, ends at the view's
    // own text.
    if (host.metaType() == QMetaType::fromType<Task>())
        text = host.value<Task>().description;
    else if (auto* object = host.value<QObject*>())
        text = object->property("description").toString();
    else if (host.metaType() == QMetaType::fromType<QVariantMap>())
        text = host.toMap().value(QStringLiteral("description")).toString();
    else if (host.metaType() == QMetaType::fromType<QJSValue>())
        text = host.value<QJSValue>().property(QStringLiteral("description")).toString();
    else
        text = view->property("text").toString();
    markdown(text, into);
}

void Store::move(int from, int to) {
    if (handlers.move)
        handlers.move(from, to);
}

void Store::navigator_show(int day) {
    if (handlers.navigator_show)
        handlers.navigator_show(day);
}

void Store::navigator_turn(int months) {
    if (handlers.navigator_turn)
        handlers.navigator_turn(months);
}

int Store::palette_index(const QColor& color) {
    return handlers.palette_index ? handlers.palette_index(color) : -1;
}

void Store::remove(const QString& task_id) {
    if (handlers.remove)
        handlers.remove(task_id);
}

// The first match in row order wins, so a routine listed in several rows comes back as the
// earliest row holds it.
Routine Store::routine(const QString& routine_id) {
    // Read from the plan rows themselves, so that the answer needs no handler (bindings ask while the core
    // starts) and always matches what the plan rows show.
    for (const auto& day : m_days->values<Day>())
        for (const auto& routine : day.routines)
            if (routine.id == routine_id)
                return routine;
    // Not found: a default Routine, recognisable by its empty id.
    return Routine();
}

void Store::routine_draft(const QList<QString>& variants) {
    if (handlers.routine_draft)
        handlers.routine_draft(variants);
}

void Store::routine_move(int from_row, int from_index, int to_row, int to_index) {
    if (handlers.routine_move)
        handlers.routine_move(from_row, from_index, to_row, to_index);
}

void Store::routine_remove(const QString& routine_id) {
    if (handlers.routine_remove)
        handlers.routine_remove(routine_id);
}

void Store::routine_save(
    const QString& id, const QString& title, int repeat, int weekdays, int day, const QString& goal_id) {
    if (handlers.routine_save)
        handlers.routine_save(id, title, repeat, weekdays, day, goal_id);
}

void Store::routine_variant_add() {
    if (handlers.routine_variant_add)
        handlers.routine_variant_add();
}

void Store::routine_variant_remove(int index) {
    if (handlers.routine_variant_remove)
        handlers.routine_variant_remove(index);
}

void Store::routine_variant_set(int index, const QString& text) {
    if (handlers.routine_variant_set)
        handlers.routine_variant_set(index, text);
}

void Store::show_day(int day) {
    if (handlers.show_day)
        handlers.show_day(day);
}

void Store::show_hours() {
    if (m_hours_shown)
        return;
    // Set before the handler runs, so that a call made from inside it returns early as well.
    m_hours_shown = true;
    if (handlers.show_hours)
        handlers.show_hours();
}

void Store::statistics_filter(const QString& goal_id) {
    if (handlers.statistics_filter)
        handlers.statistics_filter(goal_id);
}

void Store::statistics_turn(int step) {
    if (handlers.statistics_turn)
        handlers.statistics_turn(step);
}

void Store::toggle() {
    if (handlers.toggle)
        handlers.toggle();
}

// An empty string here can also mean that no handler is connected.
QString Store::whole_title(const QString& id) {
    return handlers.whole_title ? handlers.whole_title(id) : QString();
}

} // namespace ui
