/*
 * Serves one page of a remote file: it walks the view with a KeyRange, keeps the records that pass
 * the filter and sends them in blocks until enough are sent, the records end or the time is up.
 * RF_Prepare_Page has to come first, as it decides whether the ServedRequest goes on from its
 * place or starts over. RF_Serve_Page then leaves the new place, count and total in that request
 * for the next page.
 */
#include "net/remote/page_server.h"

#include <algorithm>

#include "net/remote/filter.h"
#include "net/remote/key_range.h"
#include "net/remote/remote_trace.h"
#include "qz/base/clock.h"

namespace kiv {
namespace {

using Block = RemoteRecordBlock;

// The program does nothing else while it serves.
constexpr uint32_t kBudgetSeconds = 4;

// Records of a name list come from several files, whose own numbers would clash.
uint32_t nextListedNumber = 65280;

class PageServer {
 public:
  PageServer(ServedRequest& request, ServedView& source, const RemoteSelection& selection,
             const RemotePageData& page, bool hasNextName)
      : request_(request),
        source_(source),
        page_(page),
        filter_(source.File().Number(), page.filter),
        range_(source, selection, page),
        sendsAgain_(selection.Has(RemoteSelection::kSendAgain)),
        hasNextName_(hasNextName),
        wanted_(page.count) {}

  void Serve() {
    if (!request_.total) {
      request_.total = source_.Count();
      // A file that cannot be counted is not walked either: the reply carries the read's error,
      // and the request stays where it was for the next page.
      if (!request_.total) {
        countFailure_ = RuntimeError::ReadWriteFailed;
        SendBlock();
        return;
      }
    }
    FindPlace();
    PassEarlierRecords();
    // Runs at least once, so that a page without records still gets a reply with its end flag or
    // error.
    do {
      SendBlock();
    } while (wanted_ > 0 && hasRecord_ && !outOfTime_);
    request_.nextPosition = hasRecord_ ? Position() : std::nullopt;
  }

 private:
  std::optional<RecordPosition> Position() const { return source_.File().Position(source_.View()); }

  // When the record at which the last page stopped is gone, the place is found again by counting.
  void FindPlace() {
    if (request_.nextPosition && range_.ResumeAt(*request_.nextPosition)) {
      hasRecord_ = true;
      return;
    }
    // Numbering runs on from one name to the next: if the first name gave 40 records, the second
    // starts at 41. In other cases the count begins again with the walk.
    if (!std::exchange(request_.startsNextName, false)) request_.lastSent = 0;
    hasRecord_ = range_.First();
  }

  void MoveOn() {
    hasRecord_ = range_.Next();
    // Whole seconds are compared, so a page begun at 100 still goes on at 104 and stops at 105.
    outOfTime_ = Clock_Time_Seconds() > startSeconds_ + kBudgetSeconds;
  }

  void PassEarlierRecords() {
    // Only records that pass the filter count. With lastSent at 0 and a page that starts at 33, 32
    // of them are passed over.
    while (hasRecord_ && !outOfTime_ && request_.lastSent + 1 < page_.first) {
      if (filter_.Passes(source_.View().Bytes())) ++request_.lastSent;
      MoveOn();
    }
  }

  void SendBlock() {
    Block block{.first = request_.lastSent + 1, .recordLength = source_.File().Def().recordLength};
    // Without this, a capacity of 0 would send empty blocks for ever, as the time is looked at
    // only when the walk moves. Clearing hasRecord_ ends both loops.
    if (block.Capacity() == 0) RefuseLongRecords(block);
    const size_t room = std::min(wanted_, block.Capacity());
    // The walk is always one record ahead of the block, so the block that takes the last record
    // can also announce the end. A record of 124 bytes takes 128 with its number, which gives 3784
    // / 128 = 29 to a block.
    while (hasRecord_ && !outOfTime_ && block.records.size() < room) {
      if (filter_.Passes(source_.View().Bytes())) TakeRecord(block);
      MoveOn();
    }
    wanted_ -= block.records.size();
    request_.lastSent += block.records.size();

    if (wanted_ == 0) block.flags |= Block::kEndOfRequest;
    // A file that cannot be read has no end to announce: the reply carries the read's error.
    const RuntimeError failure = Failed(countFailure_) ? countFailure_ : range_.Failure();
    if (Failed(failure)) {
      Trace_Remote("Archivo remoto ilegible", {{"~error:", Error_Number(failure)}});
    } else if (!hasRecord_) {
      block.flags |= EndThisFile();
    } else if (outOfTime_) {
      block.flags |= Block::kPartial;
    }
    block.total = request_.total.value_or(0);
    request_.lastReplyWasPartial = block.Has(Block::kPartial);
    RF_Send_Response(request_, RemoteCode::PageReply, &block, Error_Number(failure));
  }

  void TakeRecord(Block& block) {
    const uint32_t number =
        request_.names.empty() ? Position().value_or(RecordPosition{}).number : nextListedNumber++;
    // A number already sent is skipped unless the requester wants it again. A skipped record is
    // not in the block, so it counts neither as sent nor against the page.
    const bool isNew = request_.sentNumbers.insert(number).second;
    if (isNew || sendsAgain_)
      block.records.push_back({number, std::string(source_.View().Bytes())});
  }

  // Answers the flag that tells the requester.
  uint16_t EndThisFile() {
    // The count made at the start ignores the filter and the key conditions; at the end the number
    // really sent is known and replaces it.
    request_.total = request_.lastSent;
    request_.startsNextName = hasNextName_;
    request_.exhausted = !hasNextName_;
    request_.currentName = hasNextName_ ? request_.currentName + 1 : 0;
    return hasNextName_ ? Block::kEndOfRequest : Block::kEndOfFile;
  }

  void RefuseLongRecords(const Block& block) {
    hasRecord_ = false;
    Log_Remote("Requerimiento de usuario:",
               {{"~Record too large to be sent, group name:", request_.groupName},
                {"~group code :", request_.view},
                {"~shared file code: ", request_.address.sharedCode},
                {"~request finished empty", ""},
                {"~record length", block.recordLength},
                {"~available", int64_t{Block::kRoomForRecords}}});
  }

  ServedRequest& request_;
  ServedView& source_;
  const RemotePageData& page_;
  const RecordFilter filter_;
  KeyRange range_;
  const bool sendsAgain_;
  const bool hasNextName_;
  const uint32_t startSeconds_ = Clock_Time_Seconds();

  size_t wanted_;
  bool hasRecord_ = false;
  bool outOfTime_ = false;
  RuntimeError countFailure_ = RuntimeError::None;
};

}  // namespace

bool RF_Prepare_Page(ServedRequest& request, uint32_t openCounter, const RemotePageData& page) {
  // A first record below 2 normally means a new reading, but after a partial reply, or when the
  // next name is due, it means going on. Resetting nextPosition is enough to start over, as
  // FindPlace then sets lastSent back to 0.
  const bool startsOver =
      request.exhausted || page.first < request.lastSent ||
      (page.first < 2 && !request.lastReplyWasPartial && !request.startsNextName);
  // Must come before the request is changed. An exhausted request is served again only for an open
  // counter higher than the highest seen.
  if (request.exhausted && openCounter <= request.openCounter) return false;
  request.openCounter = std::max(request.openCounter, openCounter);
  if (startsOver) {
    request.exhausted = false;
    request.startsNextName = false;
    request.currentName = 0;
    request.nextPosition.reset();
  }
  return true;
}

void RF_Serve_Page(ServedRequest& request, ServedView& source, const RemoteSelection& selection,
                   const RemotePageData& page, bool hasNextName) {
  PageServer(request, source, selection, page, hasNextName).Serve();
}

}  // namespace kiv
