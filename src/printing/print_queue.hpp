// The print server's side of printing on a queue: whether the server knows
// the queue and takes jobs on it, and the submission of one job, with the
// server's own answer to each.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace novek {

enum class QueueState {
    Accepting,
    Refusing,  // the queue exists but takes no jobs (cupsreject)
    Unknown,   // the server knows no queue of that name
    NoServer,  // the print server cannot be reached, or did not answer
};

struct QueueLookUp {
    QueueState State = QueueState::Unknown;
    std::string Reason;  // the server's words when it answered with an error
};

// The print server that libcups asks (CUPS_SERVER, else the system's).
std::string PrintServerName();

// True for a name that a print server could know: "QUEUE" or
// "QUEUE/INSTANCE", printable, without blanks, '#', quotes or backslashes.
bool IsQueueName(std::string_view name);

// Asks the print server (CUPS_SERVER, else the system's) about `queue`.
QueueLookUp LookUpQueue(const std::string& queue);

using JobOptions = std::vector<std::pair<std::string, std::string>>;

struct JobResult {
    int JobId = 0;         // 0 when the server took no job
    std::string Reason;    // the server's words when it refused or failed
    bool Refused = false;  // the queue takes no jobs
};

// Submits `pdf` as one job titled `title` (UTF-8) on `queue`, with the
// queue's own options (and those of its instance) under `options`. The job
// counts as printed only when the server accepted all of its document.
JobResult SubmitPdfJob(const std::string& queue, const std::string& title, std::string_view pdf,
                       const JobOptions& options);

}  // namespace novek
