#include "ui/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QResource>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <iterator>
#include <memory>
#include <optional>

namespace ui {

namespace {

const QString sans_name = QStringLiteral("Brindlow Sans");
const QString serif_name = QStringLiteral("Brindlow Serif");

struct Registered {
    QString error;
    QString sans;
    QString serif;
};

std::optional<Registered> registered;
// The files read by begin_registering_fonts(), taken over by register_fonts(); `read_done` once they are.
std::optional<Registered> read;
std::atomic<bool> read_done = false;
// One of Qt's own: the font database makes objects of Qt's on the thread that adds to it (its cache among them), which
// only a thread that Qt started can keep.
struct Reader {
    std::unique_ptr<QThread> thread;
    // A program that ends before registering still waits for the thread rather than ending abruptly.
    ~Reader() { wait(); }
    void wait() {
        if (thread)
            thread->wait();
    }
} reader;

// The family name inside the file; empty with `error` set when it cannot be registered.
QString add(const QString& path, QString& error) {
    const QResource resource(path);
    if (!resource.isValid()) {
        error = QStringLiteral("Failed to read font %1").arg(path);
        return {};
    }
    // The fonts are stored uncompressed, so the font engine reads them where the program lies in memory
    // rather than from a copy of every file.
    const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
        ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size())
        : resource.uncompressedData();
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const auto families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        error = QStringLiteral("Failed to register font %1").arg(path);
        return {};
    }
    return families.first();
}

// Adds the files to the font database: the font database takes its own lock, so this may run on any of Qt's threads.
Registered read_all() {
    Registered result;
    for (const auto* file : { "Inter-Medium.otf", "Inter-Regular.otf", "Inter-SemiBold.otf" }) {
        const auto family = add(QStringLiteral(":/fonts/") + QLatin1String(file), result.error);
        if (family.isEmpty())
            return result;
        result.sans = family;
    }
    result.serif = add(QStringLiteral(":/fonts/Caladea-Regular.ttf"), result.error);
    return result;
}

// The application's font is the GUI thread's to set.
Registered register_all(Registered result) {
    if (!result.error.isEmpty())
        return result;
    // The markup names the families by the program's own names.
    QFont::insertSubstitution(sans_name, result.sans);
    QFont::insertSubstitution(serif_name, result.serif);
    auto font = QGuiApplication::font();
    font.setFamilies({ result.sans });
    QGuiApplication::setFont(font);
    return result;
}

} // namespace

QString register_fonts() {
    if (!registered) {
        reader.wait();
        registered = register_all(read ? std::move(*read) : read_all());
        read.reset();
    }
    return registered->error;
}

void begin_registering_fonts() {
    if (registered || reader.thread)
        return;
    reader.thread.reset(QThread::create([] {
        read = read_all();
        read_done.store(true, std::memory_order_release);
    }));
    reader.thread->start();
}

namespace {

// The sizes and weights Today, the first page unless the clock runs, draws its texts in. Each font engine costs a
// font configuration lookup of its own when first drawn; Focus's are left to its first frame, as an engine made
// and not drawn with only adds to the start's memory.
struct Face {
    int pixels;
    int weight;
};
constexpr Face first_faces[] = { { 15, 600 }, { 12, 400 }, { 15, 400 }, { 14, 400 }, { 13, 400 }, { 16, 600 },
    { 14, 600 }, { 16, 400 }, { 26, 600 } };
std::size_t prepared = 0;

} // namespace

bool fonts_prepared() {
    // Without the reading thread, register_fonts() does the whole on its own.
    if (!registered)
        return !reader.thread;
    return !registered->error.isEmpty() || prepared == std::size(first_faces);
}

bool prepare_fonts() {
    if (fonts_prepared())
        return true;
    if (!registered) {
        if (!read_done.load(std::memory_order_acquire))
            return false;
        register_fonts();
        return true;
    }
    const auto& face = first_faces[prepared++];
    // The texts take the sans as the application's font.
    QFont font(registered->sans);
    font.setPixelSize(face.pixels);
    font.setWeight(QFont::Weight(face.weight));
    // The engine is made when first measured and stays in the thread's font cache.
    (void)QFontMetricsF(font).height();
    return true;
}

void prepare_strong_face() {
    if (!registered || !registered->error.isEmpty())
        return;
    // Strong text in the card's description: 15 px, bold.
    QFont font(registered->sans);
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    // Measuring a text (not only the face's height) also makes the engine's shaping set-up.
    (void)QFontMetricsF(font).horizontalAdvance(QStringLiteral("x"));
}

Fonts::Fonts(QObject* parent)
    : QObject(parent) {
    register_fonts();
}

QString Fonts::sans() const {
    return registered && registered->error.isEmpty() ? registered->sans : sans_name;
}

QString Fonts::serif() const {
    return registered && registered->error.isEmpty() ? registered->serif : serif_name;
}

} // namespace ui
