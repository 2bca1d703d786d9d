#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

// Where the window's link objects (serial port, socket) go when they are released. Outside
// their signals they are deleted at once. Released while one of their signals is being
// handled (e.g. OFF pressed in a message box opened from a ready-read), an object is only
// cut off from its receivers; it is deleted after that handling is over, once control is
// back in the event loop, never inside its own signal, nor in the nested loop of the box.
class LinkObjectBin
{
public:
    // Marks the handling of a link object's signal for its scope; handlings may nest.
    class Handling
    {
    public:
        explicit Handling(LinkObjectBin &bin) : bin(bin) { ++bin.handling_depth; }
        ~Handling()
        {
            if (--bin.handling_depth == 0)
                bin.empty();
        }
        Handling(const Handling &) = delete;
        Handling &operator=(const Handling &) = delete;

    private:
        LinkObjectBin &bin;
    };

    void release(QObject *object)
    {
        if (handling_depth == 0) {
            delete object;
            return;
        }
        object->disconnect();
        retired.emplace_back(object);
    }

private:
    void empty()
    {
        // Still inside the signal: the deletion is posted from here and runs after it.
        for (const QPointer<QObject> &object : retired) {
            if (object)
                object->deleteLater();
        }
        retired.clear();
    }

    int handling_depth = 0;
    std::vector<QPointer<QObject>> retired;
};

// The deleter of the window's link objects.
struct ReleaseToBin
{
    LinkObjectBin *bin;
    template <typename T> void operator()(T *object) const { bin->release(object); }
};

template <typename T> using link_object_ptr = std::unique_ptr<T, ReleaseToBin>;
