// Byte answers: a file is read into memory only once the budget has room for
// it, in the pieces the bridge fetches one at a time, and the answer belongs
// to the page that asked: when that page is gone the read stops and its bytes
// go, wherever they are. A read waiting for room holds neither a thread nor
// its file: it is opened again when the room is there, and read as it is then.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "base/text.hpp"
#include "core.hpp"

namespace webhost {
namespace {

constexpr std::string_view page_gone = "the page that asked is gone";
constexpr std::string_view no_memory = "there is no memory for it";
// Past the size the file had when it was opened, it is read in steps this
// large: almost always there is nothing more.
constexpr std::size_t growth_step = 64 * 1024;

// Fills `buffer` from `fd` at `offset` as far as the file goes: the count
// read, or the system's error text.
base::Result<std::size_t> read_up_to(int fd, char* buffer, std::size_t size, std::size_t offset) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, buffer + got, size - got, static_cast<off_t>(offset + got));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::Error{std::strerror(errno)};
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// Appends bytes that came past the expected end, keeping every piece at most
// `byte_piece`; false when there is no memory for them.
bool append(std::deque<Piece>& pieces, const char* bytes, std::size_t size) {
    while (size > 0) {
        if (pieces.empty() || pieces.back().size() == pieces.back().capacity()) {
            pieces.emplace_back(byte_piece);
            if (!pieces.back().ok()) return false;
        }
        std::size_t n = pieces.back().append(bytes, size);
        bytes += n;
        size -= n;
    }
    return true;
}

// A file read into a byte answer, to its end: the end need not be where it
// was when the read began. A file that shrank gives back the room it no
// longer needs; one that grew takes more, waiting for it when it is not there
// (see ByteBudget::wait_to_grow). Its steps run one after another: on the
// caller's thread, then on the worker each continuation is posted to.
class Read : public std::enable_shared_from_this<Read> {
public:
    Read(Responder respond, std::shared_ptr<Responder::State> state, FileOpener open, std::string name)
        : respond_(std::move(respond)), s_(std::move(state)), open_(std::move(open)), name_(std::move(name)) {
        answer_.turn = s_->turn;
    }

    void open_file() {
        if (s_->answered) return;
        auto opened = open_();
        if (!opened) return respond_.error(opened.error());
        file_ = std::move(opened).value();
        auto size = base::readable_size(file_.get());
        if (!size) return fail(size.error());
        expected_ = size.value();
        if (s_->budget && expected_ > s_->budget->capacity() && expected_ > s_->budget->limits().small)
            return fail("the file is larger than the budget of " + budget_text(s_->budget->capacity()) +
                        " for answers on their way to the page");
        if (!room_for(expected_)) return;
        read_on();
    }

private:
    // Whether the answer holds room for `size` bytes now; otherwise the read
    // waits for it and goes on in `admitted`.
    bool room_for(std::size_t size) {
        ByteBudget* budget = s_->budget.get();
        if (!budget || answer_.place.size() >= size) return true;
        auto self = shared_from_this();
        auto admitted = [self](base::Result<ByteBudget::Place> place) { self->admitted(std::move(place)); };
        if (answer_.place.size() > 0) {
            if (answer_.place.grow(size - answer_.place.size())) return true;
            if (budget->wait_to_grow(answer_.place, s_->turn, size, admitted)) return false;
            // Another read waits with bytes of its own (or this small read
            // outgrew the small reads' room): this one lets go of all it
            // holds and is read again from the start.
            answer_.pieces.clear();
            answer_.size = 0;
            answer_.place = {};
        } else if (auto place = budget->take_now(s_->turn, size)) {
            answer_.place = std::move(*place);
            return true;
        }
        file_.reset();
        budget->wait_for_room(s_->turn, size, admitted);
        return false;
    }

    void admitted(base::Result<ByteBudget::Place> place) {
        if (!place) {
            answer_ = {};  // before the bytes it held count as free
            return respond_.error(place.error());
        }
        answer_.place = std::move(place).value();
        if (!file_) return open_file();
        read_on();
    }

    void read_on() {
        for (;;) {
            if (s_->budget && !s_->budget->wanted(s_->turn)) return respond_.error(std::string(page_gone));
            const bool growing = answer_.size >= expected_;
            char step[growth_step];
            Piece piece(growing ? 0 : std::min(byte_piece, expected_ - answer_.size));
            if (!piece.ok()) return fail(std::string(no_memory));
            const std::size_t asked = growing ? sizeof step : piece.capacity();
            auto got = read_up_to(file_.get(), growing ? step : piece.data(), asked, answer_.size);
            if (!got) return fail(got.error());
            const std::size_t size = answer_.size + got.value();
            if (size > base::max_read_bytes) return fail(base::over_read_limit());
            if (s_->budget && size > answer_.place.size()) {
                if (size > s_->budget->capacity())
                    return fail("the file grew while it was read, past the budget of " +
                                budget_text(s_->budget->capacity()) + " for answers on their way to the page");
                // What was just read is read again once there is room for it.
                if (!room_for(size)) return;
            }
            if (growing) {
                if (!append(answer_.pieces, step, got.value())) return fail(std::string(no_memory));
            } else if (got.value() > 0) {
                piece.resize(got.value());
                answer_.pieces.push_back(std::move(piece));
            }
            answer_.size = size;
            if (got.value() < asked) break;  // the end of the file
        }
        file_.reset();
        answer_.place.shrink_to(answer_.size);
        deliver();
    }

    void deliver() {
        if (s_->answered.exchange(true)) return;
        if (s_->park) return s_->park(std::move(answer_));
        std::string whole;
        whole.reserve(answer_.size);
        for (auto& piece : answer_.pieces) whole.append(piece.data(), piece.size());
        answer_.pieces.clear();
        s_->sink(Responder::Kind::Bytes, std::move(whole));
    }

    // A failure holds nothing any more.
    void fail(const std::string& why) {
        answer_ = {};
        file_.reset();
        respond_.error(name_ + ": " + why);
    }

    Responder respond_;
    std::shared_ptr<Responder::State> s_;
    FileOpener open_;
    std::string name_;
    base::UniqueFd file_;
    std::size_t expected_ = 0;  // the file's size when it was last opened
    ByteAnswer answer_;
};

}  // namespace

void Responder::file(FileOpener open, const std::string& name) const {
    std::make_shared<Read>(*this, state_, std::move(open), name)->open_file();
}

Responder AppHandle::Inner::call_responder(Responder::Sink sink, std::function<void(ByteAnswer)> park) {
    auto state = std::make_shared<Responder::State>(std::move(sink));
    state->budget = budget;
    state->turn = budget->next_turn();
    state->park = std::move(park);
    return Responder(std::move(state));
}

// Event-loop thread: the answer waits under a ticket for the bridge, unless
// the page that asked has gone meanwhile.
void AppHandle::Inner::park(ByteAnswer answer, ChannelReply reply) {
    if (!budget->wanted(answer.turn)) return reply("e" + base::json_string(page_gone));
    std::string ticket = std::to_string(next_ticket++);
    std::string length = std::to_string(answer.size);
    parked.emplace(ticket, std::move(answer));
    reply("b" + ticket + ":" + length);
}

std::optional<Piece> AppHandle::Inner::next_piece(const std::string& ticket) {
    auto at = parked.find(ticket);
    if (at == parked.end()) return std::nullopt;
    Piece piece;
    if (!at->second.pieces.empty()) {
        piece = std::move(at->second.pieces.front());
        at->second.pieces.pop_front();
    }
    // The last piece is on its way: the answer's bytes are the page's now.
    if (at->second.pieces.empty()) parked.erase(at);
    return piece;
}

}  // namespace webhost
