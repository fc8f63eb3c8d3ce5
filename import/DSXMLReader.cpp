/*
 * Passes expat's callbacks on to the virtual handlers of a subclass, either for a document in
 * memory or for an archive entry while it inflates. begin() creates the parser, feed() pushes
 * bytes through it and frees it after the final piece or an error, and parse() is the two in one.
 * parseEntry() runs the inflating on a second thread and takes its pieces from a bounded queue, so
 * the handlers still run on the caller's thread. Once stop() is called, feed() answers false until
 * the next begin().
 */
#include "import/DSXMLReader.h"

#include <expat.h>

#include "import/ZipFile.h"

#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

// Owns the expat handle, so replacing or resetting m_owned frees it on every path, exceptions
// included.
struct DSXMLReader::Parser
{
    XML_Parser parser = nullptr;
    ~Parser()
    {
        if (parser)
            XML_ParserFree(parser);
    }
};

DSXMLReader::DSXMLReader(Names names) : m_nameStyle(names)
{
}

// Defined here because destroying the unique_ptr needs the complete Parser type, which the header
// only declares.
DSXMLReader::~DSXMLReader() = default;

bool DSXMLReader::begin()
{
    // Drops any parser left from an earlier run, so a reader can be started again; what a subclass
    // has gathered is not reset.
    m_owned = std::make_unique<Parser>();
    m_owned->parser = XML_ParserCreate("UTF-8");
    m_parser = m_owned->parser;
    m_stopped = false;
    if (!m_parser)
        return false;
    XML_Parser parser = m_owned->parser;
    // The handlers below are lambdas without captures, as expat takes plain function pointers; the
    // reader reaches them as user data.
    XML_SetUserData(parser, this);
    if (m_nameStyle == Names::Local)
        XML_SetElementHandler(
            parser,
            [](void *self, const XML_Char *name, const XML_Char **attributes) {
                // Only the element name loses its prefix. Attributes keep theirs, which
                // prefixedAttribute() depends on.
                static_cast<DSXMLReader *>(self)->startElement(localName(name), attributes);
            },
            [](void *self, const XML_Char *name) { static_cast<DSXMLReader *>(self)->endElement(localName(name)); });
    else
        XML_SetElementHandler(
            parser,
            [](void *self, const XML_Char *name, const XML_Char **attributes) {
                static_cast<DSXMLReader *>(self)->startElement(name, attributes);
            },
            [](void *self, const XML_Char *name) { static_cast<DSXMLReader *>(self)->endElement(name); });
    XML_SetCharacterDataHandler(parser, [](void *self, const XML_Char *text, int length) {
        static_cast<DSXMLReader *>(self)->characters(text, length);
    });
    return true;
}

bool DSXMLReader::feed(const char *data, qsizetype size, bool final)
{
    if (!m_parser || m_stopped)
        return false;
    // expat takes an int length: a larger piece goes in parts.
    while (size > INT_MAX) {
        // Never final, because the rest of the piece is still to come.
        if (!feed(data, INT_MAX, false))
            return false;
        data += INT_MAX;
        size -= INT_MAX;
    }
    const bool ok = XML_Parse(static_cast<XML_Parser>(m_parser), data, int(size), final) == XML_STATUS_OK;
    // Freed only here, after XML_Parse has returned, and not in stop(), which runs inside one of
    // the parser's own callbacks.
    if (!ok || final) {
        m_owned.reset();
        m_parser = nullptr;
    }
    return ok && !m_stopped;
}

bool DSXMLReader::parse(const QByteArray &xml)
{
    return begin() && feed(xml.constData(), xml.size(), true);
}

namespace {

// Pieces of an entry handed from the inflating thread to the parse.
class PieceQueue
{
public:
    // The inflating side: waits while the parse is this many pieces behind.
    // False once the parse has given up.
    bool push(const char *data, qsizetype size)
    {
        std::unique_lock lock(m_mutex);
        // Bounds the memory held when inflating is faster than parsing. cancel() also ends the
        // wait, or a parse that has given up would leave this thread blocked.
        m_changed.wait(lock, [this] { return m_cancelled || m_pieces.size() < k_ahead; });
        if (m_cancelled)
            return false;
        // Copies the bytes, since the inflating side reuses its buffer for the next piece.
        m_pieces.emplace_back(data, size);
        m_changed.notify_all();
        return true;
    }
    void finish(std::exception_ptr failure)
    {
        std::lock_guard lock(m_mutex);
        m_failure = failure;
        m_done = true;
        m_changed.notify_all();
    }
    // The parsing side: the next piece; false once the entry is all read.
    bool pop(QByteArray *piece)
    {
        std::unique_lock lock(m_mutex);
        // Pieces still queued after finish() are handed out first; false comes only when the queue
        // is empty and done.
        m_changed.wait(lock, [this] { return !m_pieces.empty() || m_done; });
        if (m_pieces.empty())
            return false;
        *piece = std::move(m_pieces.front());
        m_pieces.pop_front();
        m_changed.notify_all();
        return true;
    }
    void cancel()
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_changed.notify_all();
    }
    // After the inflating thread has ended.
    std::exception_ptr failure() const { return m_failure; }

private:
    static constexpr size_t k_ahead = 4;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_pieces;
    bool m_done = false, m_cancelled = false;
    std::exception_ptr m_failure;
};

} // namespace

bool DSXMLReader::parseEntry(ZipFile &zip, const QString &entry, bool *present)
{
    PieceQueue queue;
    bool found = false;
    // The thread holds references to the locals above, so every way out must join it first. It is
    // also using the archive, which handlers therefore must not touch during the parse.
    std::thread inflating([&] {
        std::exception_ptr failure;
        // An exception leaving a thread's function would terminate the program, so it is carried
        // over to the caller. finish() follows in either case, or pop() would wait forever.
        try {
            found = zip.readEntryInChunks(entry, [&queue](const char *data, qsizetype size) {
                return queue.push(data, size);
            });
        } catch (...) {
            failure = std::current_exception();
        }
        queue.finish(failure);
    });
    bool ok = true, any = false;
    try {
        ok = begin();
        for (QByteArray piece; ok && queue.pop(&piece);) {
            any = true;
            ok = feed(piece.constData(), piece.size(), false);
        }
    } catch (...) {
        // Cancelled before the join, as the other thread may be waiting in push() for room.
        queue.cancel();
        inflating.join();
        throw;
    }
    queue.cancel();
    inflating.join();
    // A failure of the archive takes precedence over the parse result, which may only reflect the
    // missing bytes.
    if (queue.failure())
        std::rethrow_exception(queue.failure());
    *present = found;
    // An empty entry must not reach the final feed(), where expat would report a document without
    // a root element.
    if (!found || !any)
        return true;
    // The final call is what detects a document that breaks off with elements still open.
    return ok && feed(nullptr, 0, true);
}

void DSXMLReader::stop()
{
    if (m_parser && !m_stopped)
        XML_StopParser(static_cast<XML_Parser>(m_parser), XML_FALSE);
    m_stopped = true;
}

const char *DSXMLReader::attribute(const char **attributes, const char *name, bool last)
{
    const char *found = nullptr;
    // expat lists names and values in turn and ends with a null, hence the step of two.
    for (int i = 0; attributes[i]; i += 2)
        if (is(attributes[i], name)) {
            found = attributes[i + 1];
            if (!last)
                break;
        }
    return found;
}

const char *DSXMLReader::prefixedAttribute(const char **attributes, const char *local)
{
    for (int i = 0; attributes[i]; i += 2) {
        const char *name = localName(attributes[i]);
        // localName() returns the pointer it was given when there is no prefix, so an equal
        // pointer means a plain "id", which is passed over.
        if (name != attributes[i] && is(name, local))
            return attributes[i + 1];
    }
    return nullptr;
}
