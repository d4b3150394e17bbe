#include "ui/page_snapshot.h"

#include "ui/inked_parts.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QtQuick/qsgtexture_platform.h>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace ui {

namespace {

// The item's place in the frame: its edges on the nearest device pixels, so that the picture is drawn back on the
// pixels it was read from.
QRect device_place(const QRectF& scene, qreal ratio) {
    return QRect(QPoint(qRound(scene.left() * ratio), qRound(scene.top() * ratio)),
        QPoint(qRound(scene.right() * ratio) - 1, qRound(scene.bottom() * ratio) - 1));
}

bool reads_frames(QSGRendererInterface::GraphicsApi api) {
    return api == QSGRendererInterface::Software || api == QSGRendererInterface::OpenGL;
}

// The item's node, with the reader or the picture under it. It keeps OpenGL's picture in a texture of its own from
// one fade to the next: a rasteriser fills a new texture's memory for it, which at a large window took longer than
// the whole fade's frames. And it knows where that picture differs from the background: only those parts are drawn
// in the fade, as the rest is the background the window is cleared to, and a rasteriser blending the whole picture
// at each frame took more time than drawing the page's items.
class PictureHolder final : public QSGNode {
public:
    ~PictureHolder() override {
        m_shown.reset();
        // Made in the window's context; where that is gone, the texture went with it.
        QOpenGLContext* current = QOpenGLContext::currentContext();
        if (m_texture && current && m_context && QOpenGLContext::areSharing(current, m_context))
            current->functions()->glDeleteTextures(1, &m_texture);
    }

    // Reads `part` of the framebuffer being drawn (OpenGL's pixels, counted from the bottom), finds where it differs
    // from `background` and keeps those parts in the texture; false where it cannot be read. Read back and written
    // a band of rows at a time through a small buffer: copying on the device costs a rasteriser more where the frame
    // and the texture store their pixels differently, and the parts are found from the pixels read back anyway.
    bool read(QOpenGLFunctions& gl, QOpenGLContext* context, const QRect& part, const QColor& background) {
        if (m_texture && (!m_context || !QOpenGLContext::areSharing(context, m_context))) {
            m_shown.reset();
            m_texture = 0;
        }
        GLint bound = 0;
        GLint pack = 4;
        GLint unpack = 4;
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        gl.glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
        gl.glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
        if (!m_texture) {
            gl.glGenTextures(1, &m_texture);
            m_context = context;
            m_size = {};
        }
        gl.glBindTexture(GL_TEXTURE_2D, m_texture);
        if (m_size != part.size()) {
            // Its wrapper knows the old size; no picture is shown while a frame is read.
            m_shown.reset();
            gl.glTexImage2D(
                GL_TEXTURE_2D, 0, GL_RGBA, part.width(), part.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            m_size = part.size();
        }
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // An error left by others is not this read's.
        while (gl.glGetError() != GL_NO_ERROR) { }
        InkedParts inked(part.width(), background);
        std::vector<uint32_t> band(size_t(part.width()) * InkedParts::tile);
        for (int top = 0; top < part.height(); top += InkedParts::tile) {
            const int rows = std::min(InkedParts::tile, part.height() - top);
            // The texture's rows run from the bottom up, as the frame's do.
            const int bottom = part.height() - top - rows;
            gl.glReadPixels(part.x(), part.y() + bottom, part.width(), rows, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
            if (inked.add_band(band.data(), rows))
                gl.glTexSubImage2D(
                    GL_TEXTURE_2D, 0, 0, bottom, part.width(), rows, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
        }
        m_inked = inked.parts();
        m_fills = inked.fills();
        m_background = background;
        gl.glPixelStorei(GL_PACK_ALIGNMENT, pack);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
        gl.glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        // A multisampled frame, for one, is not read.
        return gl.glGetError() == GL_NO_ERROR;
    }

    // The texture as the scene graph draws it; null before a read.
    QSGTexture* texture(QQuickWindow* window) {
        if (!m_shown && m_texture)
            m_shown.reset(QNativeInterface::QSGOpenGLTexture::fromNative(m_texture, window, m_size));
        return m_shown.get();
    }

    QSize size() const { return m_size; }
    // Where the last picture differs from the background, in its device pixels from its top left: the parts drawn
    // from the picture, and those of one colour.
    const QList<QRect>& inked() const { return m_inked; }
    const QList<InkedParts::Fill>& fills() const { return m_fills; }
    // The background it was read against.
    QColor background() const { return m_background; }

private:
    QPointer<QOpenGLContext> m_context;
    GLuint m_texture = 0;
    QSize m_size;
    std::unique_ptr<QSGTexture> m_shown;
    QList<QRect> m_inked;
    QList<InkedParts::Fill> m_fills;
    QColor m_background;
};

// A part of the picture, in its pixels from the top left, as the edges it is drawn between at `place` in the item's
// pixels.
struct Edges {
    float left, right, top, bottom;

    Edges(const QRect& part, QSize size, const QRectF& place) {
        const qreal sx = place.width() / size.width();
        const qreal sy = place.height() / size.height();
        left = float(place.x() + part.x() * sx);
        right = float(place.x() + (part.x() + part.width()) * sx);
        top = float(place.y() + part.y() * sy);
        bottom = float(place.y() + (part.y() + part.height()) * sy);
    }
};

// The parts of the picture that differ from the background, in rectangles of the texture's pixels from the top left,
// at `place` in the item's pixels: each drawn from the picture, its rows bottom up in the texture.
QSGGeometry* inked_geometry(const QList<QRect>& inked, QSize size, const QRectF& place) {
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), int(inked.size()) * 6);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    auto* vertex = geometry->vertexDataAsTexturedPoint2D();
    for (const QRect& part : inked) {
        const auto [left, right, top, bottom] = Edges(part, size, place);
        const float u0 = float(part.x()) / size.width();
        const float u1 = float(part.x() + part.width()) / size.width();
        const float v0 = float(size.height() - part.y()) / size.height();
        const float v1 = float(size.height() - part.y() - part.height()) / size.height();
        vertex[0].set(left, top, u0, v0);
        vertex[1].set(right, top, u1, v0);
        vertex[2].set(left, bottom, u0, v1);
        vertex[3].set(right, top, u1, v0);
        vertex[4].set(right, bottom, u1, v1);
        vertex[5].set(left, bottom, u0, v1);
        vertex += 6;
    }
    return geometry;
}

// Parts of one colour, as `inked_geometry` places them.
QSGGeometry* fill_geometry(const QList<QRect>& parts, QSize size, const QRectF& place) {
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), int(parts.size()) * 6);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    auto* vertex = geometry->vertexDataAsPoint2D();
    for (const QRect& part : parts) {
        const auto [left, right, top, bottom] = Edges(part, size, place);
        vertex[0].set(left, top);
        vertex[1].set(right, top);
        vertex[2].set(left, bottom);
        vertex[3].set(right, top);
        vertex[4].set(right, bottom);
        vertex[5].set(left, bottom);
        vertex += 6;
    }
    return geometry;
}

// `colour` shown `shown` of the way over `background`.
QColor over(const QColor& background, QRgb colour, qreal shown) {
    const auto mix = [shown](int under, int over) { return under / 255.0 + (over - under) / 255.0 * shown; };
    return QColor::fromRgbF(float(mix(background.red(), qRed(colour))), float(mix(background.green(), qGreen(colour))),
        float(mix(background.blue(), qBlue(colour))));
}

// OpenGL's picture as drawn: the parts drawn from it under an opacity, and one node for the parts of each colour,
// drawn opaque in that colour shown over the background.
class DevicePicture final : public QSGNode {
public:
    DevicePicture() {
        m_pictured.setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
        auto* material = new QSGTextureMaterial;
        // Drawn on the pixels it was taken from: nothing to smooth.
        material->setFiltering(QSGTexture::Nearest);
        material->setHorizontalWrapMode(QSGTexture::ClampToEdge);
        material->setVerticalWrapMode(QSGTexture::ClampToEdge);
        m_pictured.setMaterial(material);
        m_faded.appendChildNode(&m_pictured);
        appendChildNode(&m_faded);
    }

    ~DevicePicture() override {
        // Its own members; the fills are owned as children.
        m_faded.removeChildNode(&m_pictured);
        removeChildNode(&m_faded);
    }

    // Draws what `kept` read at `place` in the item's pixels.
    void set(PictureHolder& kept, QSGTexture* texture, const QRectF& place) {
        static_cast<QSGTextureMaterial*>(m_pictured.material())->setTexture(texture);
        m_pictured.setGeometry(inked_geometry(kept.inked(), kept.size(), place));
        m_pictured.markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
        for (auto& [colour, node] : m_fills)
            delete node;
        m_fills.clear();
        std::map<QRgb, QList<QRect>> parts;
        for (const InkedParts::Fill& fill : kept.fills())
            parts[fill.colour].append(fill.rect);
        for (const auto& [colour, rects] : parts) {
            auto* node = new QSGGeometryNode;
            node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
            node->setGeometry(fill_geometry(rects, kept.size(), place));
            node->setMaterial(new QSGFlatColorMaterial);
            appendChildNode(node);
            m_fills.emplace_back(colour, node);
        }
        m_background = kept.background();
        m_shown = -1;
    }

    // Shows the picture `shown` of the way over the background.
    void show(qreal shown) {
        if (shown == m_shown)
            return;
        m_shown = shown;
        m_faded.setOpacity(shown);
        for (auto& [colour, node] : m_fills) {
            static_cast<QSGFlatColorMaterial*>(node->material())->setColor(over(m_background, colour, shown));
            node->markDirty(QSGNode::DirtyMaterial);
        }
    }

private:
    QSGOpacityNode m_faded;
    QSGGeometryNode m_pictured;
    std::vector<std::pair<QRgb, QSGGeometryNode*>> m_fills;
    QColor m_background;
    qreal m_shown = -1;
};

// The software renderer's picture, under the opacity it is shown at.
class ImagePicture final : public QSGOpacityNode {
public:
    explicit ImagePicture(QSGImageNode* image)
        : m_image(image) {
        appendChildNode(image);
    }

    QSGImageNode* image() const { return m_image; }

private:
    QSGImageNode* m_image;
};

} // namespace

// Drawn in the item's place as the renderer reaches it: keeps that part of the frame, then paints the background
// over it. The software renderer hands its painter to a node, whose device is the window's own image; OpenGL draws
// into the framebuffer bound as the node is drawn.
class FrameReader : public QSGRenderNode {
public:
    FrameReader(PageSnapshot* item, int asked, PictureHolder* holder)
        : m_item(item)
        , m_asked(asked)
        , m_holder(holder) { }

    void render(const RenderState* state) override {
        QQuickWindow* window = m_window;
        const auto api = window ? window->rendererInterface()->graphicsApi() : QSGRendererInterface::Unknown;
        if (api == QSGRendererInterface::Software)
            read_image(*window, *state);
        else if (api == QSGRendererInterface::OpenGL)
            read_device();
        else
            hand(false, {}, {});
    }

    StateFlags changedStates() const override { return ScissorState | ColorState; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return m_rect; }

    // Where the item lies, in its own pixels and in the scene's, the window's background and device pixels per
    // pixel: set at each sync.
    void place(const QRectF& rect, const QRectF& scene, const QColor& background, qreal ratio, QQuickWindow* window) {
        m_rect = rect;
        m_scene = scene;
        m_background = background;
        m_ratio = ratio;
        m_window = window;
    }

    int asked() const { return m_asked; }

private:
    void read_image(QQuickWindow& window, const RenderState& state) {
        auto* painter = static_cast<QPainter*>(
            window.rendererInterface()->getResource(&window, QSGRendererInterface::PainterResource));
        if (!painter || !painter->device() || painter->device()->devType() != QInternal::Image) {
            hand(false, {}, {});
            return;
        }
        const auto* frame = static_cast<const QImage*>(painter->device());
        const qreal ratio = frame->devicePixelRatio();
        const QRect place = device_place(m_scene, ratio).intersected(frame->rect());
        if (place.isEmpty()) {
            hand(false, {}, {});
            return;
        }
        // The first frame drawn since the ask draws all of the item's part: everything beneath it is there now.
        if (!m_read)
            hand(true, frame->copy(place), place, ratio);
        // What the fade's first frame shows there: the background alone. Only where this frame draws, in whole
        // device pixels; what is drawn above the item comes after.
        QRegion there(place);
        if (const QRegion* clip = state.clipRegion(); clip && !clip->isEmpty()) {
            QRegion drawn;
            for (const QRect& part : *clip)
                drawn += QRectF(part.x() * ratio, part.y() * ratio, part.width() * ratio, part.height() * ratio)
                             .toAlignedRect();
            there &= drawn;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        painter->setClipping(false);
        for (const QRect& part : there)
            painter->fillRect(part, m_background);
        painter->restore();
    }

    void read_device() {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (!context || !m_holder) {
            hand(false, {}, {});
            return;
        }
        QOpenGLFunctions& gl = *context->functions();
        // The viewport is the whole frame being drawn.
        GLint frame[4] = {};
        gl.glGetIntegerv(GL_VIEWPORT, frame);
        const QRect place = device_place(m_scene, m_ratio).intersected(QRect(0, 0, frame[2], frame[3]));
        if (place.isEmpty()) {
            hand(false, {}, {});
            return;
        }
        const QRect part(frame[0] + place.x(), frame[1] + frame[3] - 1 - place.bottom(), place.width(), place.height());
        if (!m_read)
            hand(m_holder->read(gl, context, part, m_background), {}, place);
        // The background alone there, as in the fade's first frame; what is drawn above the item comes after.
        GLint box[4] = {};
        GLfloat clear[4] = {};
        GLboolean mask[4] = {};
        const GLboolean cut = gl.glIsEnabled(GL_SCISSOR_TEST);
        gl.glGetIntegerv(GL_SCISSOR_BOX, box);
        gl.glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        gl.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor(part.x(), part.y(), part.width(), part.height());
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glClearColor(GLfloat(m_background.redF()), GLfloat(m_background.greenF()), GLfloat(m_background.blueF()), 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glClearColor(clear[0], clear[1], clear[2], clear[3]);
        gl.glColorMask(mask[0], mask[1], mask[2], mask[3]);
        gl.glScissor(box[0], box[1], box[2], box[3]);
        if (!cut)
            gl.glDisable(GL_SCISSOR_TEST);
    }

    // Hands what this frame read to the item, on the item's thread once this frame is done.
    void hand(bool read, const QImage& picture, const QRect& place, qreal ratio = 0) {
        m_read = true;
        QPointer<PageSnapshot> item = m_item;
        const int asked = m_asked;
        const qreal per_pixel = ratio > 0 ? ratio : m_ratio;
        QMetaObject::invokeMethod(
            m_item,
            [item, asked, read, picture, place, per_pixel] {
                if (item)
                    item->keep(asked, read, picture, place, per_pixel);
            },
            Qt::QueuedConnection);
    }

    PageSnapshot* m_item;
    const int m_asked;
    PictureHolder* m_holder;
    bool m_read = false;
    QRectF m_rect;
    QRectF m_scene;
    QColor m_background;
    qreal m_ratio = 1;
    QQuickWindow* m_window = nullptr;
};

PageSnapshot::PageSnapshot(QQuickItem* parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void PageSnapshot::set_shown(qreal shown) {
    shown = std::clamp(shown, 0.0, 1.0);
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (m_taken)
        update();
    emit shown_changed();
}

bool PageSnapshot::take() {
    drop();
    QQuickWindow* shown = window();
    if (!shown || !shown->isExposed() || !reads_frames(shown->rendererInterface()->graphicsApi()))
        return false;
    m_taking = true;
    ++m_asked;
    if (m_watched != shown) {
        // A window the item has left must no longer end this item's fades.
        if (m_watched)
            disconnect(m_watched, &QQuickWindow::frameSwapped, this, &PageSnapshot::frame_shown);
        // Queued, so that it comes after the picture that the same frame hands over.
        connect(shown, &QQuickWindow::frameSwapped, this, &PageSnapshot::frame_shown, Qt::QueuedConnection);
        m_watched = shown;
    }
    update();
    return true;
}

void PageSnapshot::keep(int asked, bool read, const QImage& picture, const QRect& place, qreal ratio) {
    if (!m_taking || asked != m_asked)
        return;
    m_taking = false;
    if (!read) {
        update();
        emit lost();
        return;
    }
    m_taken = true;
    m_picture = picture;
    m_place = place;
    m_ratio = ratio;
    m_fresh = true;
    update();
    emit taken_changed();
}

void PageSnapshot::drop() {
    if (m_taking) {
        m_taking = false;
        update();
    }
    if (!m_taken)
        return;
    m_taken = false;
    m_picture = {};
    m_fresh = false;
    update();
    emit taken_changed();
}

void PageSnapshot::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    reask();
    lose();
}

void PageSnapshot::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemDevicePixelRatioHasChanged) {
        reask();
        lose();
    }
}

void PageSnapshot::reask() {
    if (!m_taking)
        return;
    // A frame read before the change is not kept: the next one is read where the item lies now.
    ++m_asked;
    update();
}

void PageSnapshot::lose() {
    if (!m_taken)
        return;
    drop();
    emit lost();
}

QSGNode* PageSnapshot::updatePaintNode(QSGNode* node, UpdatePaintNodeData*) {
    // The software renderer draws a node wrongly that joins below an item's own; it keeps no picture on a device
    // either. OpenGL's picture is held from fade to fade by a node of the item's own, with the one current under it.
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    auto* holder = software ? nullptr : node ? static_cast<PictureHolder*>(node) : new PictureHolder;
    QSGNode* current = holder ? holder->firstChild() : node;
    QSGNode* next = nullptr;
    if (m_taking)
        next = reader_node(current, holder);
    else if (m_taken)
        next = holder ? device_picture_node(current, holder) : image_node(current);
    if (next != current) {
        if (holder && current)
            holder->removeChildNode(current);
        delete current;
        // Joins the scene once it is set up.
        if (holder && next)
            holder->appendChildNode(next);
    }
    return holder ? holder : next;
}

QSGNode* PageSnapshot::reader_node(QSGNode* current, QSGNode* holder) {
    auto* reader = current && current->type() == QSGNode::RenderNodeType ? static_cast<FrameReader*>(current) : nullptr;
    if (!reader || reader->asked() != m_asked)
        reader = new FrameReader(this, m_asked, static_cast<PictureHolder*>(holder));
    reader->place(boundingRect(), mapRectToScene(boundingRect()), window()->color(),
        window()->effectiveDevicePixelRatio(), window());
    m_placed = m_asked;
    // Drawn whole in the next frame.
    reader->markDirty(QSGNode::DirtyMaterial);
    return reader;
}

QRectF PageSnapshot::picture_place() const {
    return mapRectFromScene(QRectF(QPointF(m_place.topLeft()) / m_ratio, QSizeF(m_place.size()) / m_ratio));
}

QSGNode* PageSnapshot::device_picture_node(QSGNode* current, QSGNode* holder) {
    auto& kept = *static_cast<PictureHolder*>(holder);
    QSGTexture* texture = kept.texture(window());
    if (!texture)
        return nullptr;
    auto* picture = dynamic_cast<DevicePicture*>(current);
    if (!picture) {
        picture = new DevicePicture;
        m_fresh = true;
    }
    const QRectF place = picture_place();
    if (m_fresh || place != m_drawn_at) {
        picture->set(kept, texture, place);
        m_drawn_at = place;
        m_fresh = false;
    }
    picture->show(m_shown);
    return picture;
}

QSGNode* PageSnapshot::image_node(QSGNode* current) {
    auto* picture = dynamic_cast<ImagePicture*>(current);
    if (!picture) {
        QSGImageNode* image = window()->createImageNode();
        image->setOwnsTexture(true);
        // Drawn on the pixels it was taken from: nothing to smooth.
        image->setFiltering(QSGTexture::Nearest);
        picture = new ImagePicture(image);
        m_fresh = true;
    }
    QSGImageNode* image = picture->image();
    if (m_fresh) {
        image->setTexture(window()->createTextureFromImage(m_picture));
        image->setSourceRect(QRectF(QPointF(0, 0), m_picture.size()));
        m_fresh = false;
    }
    image->setRect(picture_place());
    picture->setOpacity(m_shown);
    return picture;
}

void PageSnapshot::frame_shown() {
    if (!m_taking || m_placed != m_asked)
        return;
    // A frame with the reader in its scene went to the screen without reaching it: nothing is read from a later one,
    // and the page is shown as it is rather than held for a picture.
    m_taking = false;
    update();
    emit lost();
}

} // namespace ui
