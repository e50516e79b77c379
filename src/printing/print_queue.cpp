#include "printing/print_queue.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <cstring>

namespace novek {

namespace {

// "QUEUE/INSTANCE" in its two parts; the instance is empty without a slash.
std::pair<std::string, std::string> SplitInstance(const std::string& queue) {
    const auto slash = queue.find('/');
    if (slash == std::string::npos) {
        return {queue, {}};
    }
    return {queue.substr(0, slash), queue.substr(slash + 1)};
}

std::string LastReason() {
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
}

// The queue's entry as the server and the user's lpoptions give it; nullptr
// when there is none. Free with cupsFreeDests(1, dest).
cups_dest_t* NamedDest(const std::string& queue) {
    const auto [name, instance] = SplitInstance(queue);
    return cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(),
                            instance.empty() ? nullptr : instance.c_str());
}

// What the server reports about the queue rather than what a job asks of it.
bool IsPrinterAttribute(const char* option) {
    return std::strncmp(option, "printer-", 8) == 0 || std::strncmp(option, "marker-", 7) == 0 ||
           std::strcmp(option, "device-uri") == 0;
}

}  // namespace

std::string PrintServerName() {
    const char* server = cupsServer();
    return server != nullptr ? server : "";
}

bool IsQueueName(std::string_view name) {
    if (name.empty() || name.size() > 127 || name.front() == '/' || name.back() == '/' ||
        std::count(name.begin(), name.end(), '/') > 1) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= ' ' || u == 0x7F || c == '#' || c == '\'' || c == '"' || c == '\\';
    });
}

QueueLookUp LookUpQueue(const std::string& queue) {
    if (!IsQueueName(queue)) {
        return {QueueState::Unknown, {}};
    }
    cups_dest_t* dest = NamedDest(queue);
    if (dest == nullptr) {
        const ipp_status_t status = cupsLastError();
        if (status != IPP_STATUS_ERROR_NOT_FOUND && status != IPP_STATUS_OK) {
            return {QueueState::NoServer, LastReason()};
        }
        // libcups says "not found" also when no server answers at all.
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                    1, 5000, nullptr);
        if (http == nullptr) {
            return {QueueState::NoServer, {}};
        }
        httpClose(http);
        return {QueueState::Unknown, {}};
    }
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool refusing = accepting != nullptr && std::strcmp(accepting, "false") == 0;
    cupsFreeDests(1, dest);
    return {refusing ? QueueState::Refusing : QueueState::Accepting, {}};
}

JobResult SubmitPdfJob(const std::string& queue, const std::string& title, std::string_view pdf,
                       const JobOptions& options) {
    JobResult result;
    cups_option_t* cupsOptions = nullptr;
    int count = 0;
    for (const auto& [name, value] : options) {
        count = cupsAddOption(name.c_str(), value.c_str(), count, &cupsOptions);
    }
    // The options the user keeps for the queue (lpoptions) stand where the
    // print dialog chose none, as lp applies them.
    if (cups_dest_t* dest = NamedDest(queue)) {
        for (int i = 0; i < dest->num_options; ++i) {
            const cups_option_t& o = dest->options[i];
            if (!IsPrinterAttribute(o.name) &&
                cupsGetOption(o.name, count, cupsOptions) == nullptr) {
                count = cupsAddOption(o.name, o.value, count, &cupsOptions);
            }
        }
        cupsFreeDests(1, dest);
    }
    const std::string name = SplitInstance(queue).first;
    const auto failed = [&] {
        result.Refused = cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS;
        result.Reason = LastReason();
    };
    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, name.c_str(), title.c_str(), count, cupsOptions);
    cupsFreeOptions(count, cupsOptions);
    if (job == 0) {
        failed();
        return result;
    }
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, name.c_str(), job, title.c_str(),
                                  CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    constexpr std::size_t kChunk = 64 * 1024;
    for (std::size_t at = 0; sent && at < pdf.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, pdf.size() - at);
        sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data() + at, n) == HTTP_STATUS_CONTINUE;
    }
    // The document's end is what the server answers on: it is read even
    // after a failed write, so that the reason is the server's.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str());
    if (!sent || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        failed();
        if (result.Reason.empty()) {
            result.Reason = ippErrorString(finished);
        }
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), job, 0);
        return result;
    }
    result.JobId = job;
    return result;
}

}  // namespace novek
