/*
 * Makes blocking HTTP requests with libcurl, collecting the answer in a string or a file. Get,
 * GetToFile and PostForm each fill a Transfer and call Request, which sets up a handle and lets
 * Perform drive it while OnBody and OnHeader store what arrives. A status of 0 marks a request
 * that failed; an answer such as 404 counts as a response and keeps its body. Each call has its
 * own handles, so no connection is carried over to the next.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <mutex>

namespace platform::net {
namespace {

// How often a waiting request looks at its abort flag.
constexpr int kAbortPollMs = 50;

// Other threads wait in call_once until the setup is finished, so no handle is made before it.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Also takes the line end off header values: " text/html\r\n" becomes "text/html". Blank text
// returns early, before npos could reach substr.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Where the body goes, and the headers of the response being received.
struct Transfer {
    std::string* body = nullptr;
    size_t maxBody = 0;
    bool tooLarge = false;
    std::ofstream* file = nullptr;
    std::map<std::string, std::string> headers;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->file) {
        transfer->file->write(data, static_cast<std::streamsize>(bytes));
        // Returning fewer bytes than were offered makes curl stop with a write error.
        return *transfer->file ? bytes : 0;
    }
    // The limit itself is allowed: with maxBody 1000 and 900 bytes held, 100 more fit and 101 end
    // the transfer. tooLarge lets Request tell this from other write errors.
    if (transfer->body->size() + bytes > transfer->maxBody) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer
    }
    transfer->body->append(data, bytes);
    return bytes;
}

// curl passes one complete header line per call. Names are stored in lower case, so lookups must
// use it too; a repeated name keeps its last value.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const std::string line(data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->headers.clear();  // a redirect's headers are not the answer's
    } else if (const size_t colon = line.find(':'); colon != std::string::npos) {
        // Splits at the first colon only, as a value may contain more of them.
        transfer->headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
    }
    return bytes;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool Aborted(const HttpOptions& options) { return options.abort && options.abort->load(); }

// Runs the prepared request on a multi handle, so that the abort flag is looked at every
// kAbortPollMs even while nothing arrives (curl's own progress call comes only once a second).
CURLcode Perform(CURL* easy, const HttpOptions& options) {
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    for (bool done = false; !done;) {
        if (Aborted(options)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        // Wakes early when the sockets have something to do, so the interval delays only the look
        // at the flag.
        if (!done) curl_multi_poll(multi.get(), nullptr, 0, kAbortPollMs, nullptr);
    }
    // Reached from the breaks too: the easy handle belongs to Request and has to leave the multi
    // handle before that is cleaned up.
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

// form decides the method: null sends a GET, anything else a POST. On failure error is set and the
// received headers are not handed over.
HttpResponse Request(const HttpOptions& options, const std::string& url, const HttpHeaders& headers,
                     const std::string* form, Transfer& transfer) {
    InitCurlOnce();
    HttpResponse response;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        response.error = "the HTTP client could not be created";
        return response;
    }
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for timeouts, which would not suit a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // Once on HTTPS a request never falls back to plain HTTP, whatever a server redirects to.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a caFile curl's default certificates stay in use.
    if (!options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeoutMs));
    curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    if (form) {
        // The explicit size lets the form contain zero bytes. curl does not copy the data, so form
        // must stay alive until Perform returns.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form->size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, form->data());
    }
    std::unique_ptr<curl_slist, HeaderListDeleter> list;
    for (const auto& [name, value] : headers) {
        const std::string line = name + ": " + value;
        curl_slist* longer = curl_slist_append(list.get(), line.c_str());
        // A failed append leaves the old list intact and still owned by list, which frees it on
        // return.
        if (!longer) {
            response.error = "out of memory";
            return response;
        }
        // Appending to a list that is not empty returns the same head, so reset without release
        // would free the list just extended.
        list.release();
        list.reset(longer);
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list.get());

    const CURLcode result = Perform(e, options);
    if (result != CURLE_OK) {
        // A body over the limit reaches this point as a plain write error, so the flag is asked
        // before curl's own text is used.
        response.error = result == CURLE_ABORTED_BY_CALLBACK ? "aborted"
                         : transfer.tooLarge                  ? "body too large"
                                                              : curl_easy_strerror(result);
        return response;
    }
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status);
    response.headers = std::move(transfer.headers);
    return response;
}

}  // namespace

HttpClient::HttpClient(HttpOptions options) : options_(std::move(options)) {}

HttpResponse HttpClient::Get(const std::string& url, const HttpHeaders& headers) const {
    std::string body;
    Transfer transfer{.body = &body, .maxBody = options_.maxBodyBytes};
    HttpResponse response = Request(options_, url, headers, nullptr, transfer);
    // A body cut off by a failure is dropped, not returned in part.
    if (response.status != 0) response.body = std::move(body);
    return response;
}

// The file is emptied before the request starts and removed if it fails, so earlier contents are
// lost either way. If it cannot be opened, nothing is sent.
HttpResponse HttpClient::GetToFile(const std::string& url, const std::filesystem::path& file,
                                   const HttpHeaders& headers) const {
    HttpResponse response;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) {
            response.error = "cannot write " + file.string();
            return response;
        }
        Transfer transfer{.file = &out};
        response = Request(options_, url, headers, nullptr, transfer);
        // Closing writes out what is still buffered, so a full disk may show only here. The check
        // must follow it.
        out.close();
        if (response.status != 0 && !out) {
            // Clearing the response sets the status back to 0, which also gets the incomplete file
            // removed below.
            response = {};
            response.error = "cannot write " + file.string();
        }
    }
    if (response.status == 0) {
        // With an error_code, remove does not throw, and the request's own error is what the
        // caller sees.
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    return response;
}

// The body limit and the handling of failures are those of Get. After a 301, 302 or 303 curl goes
// on with a GET, without the form.
HttpResponse HttpClient::PostForm(const std::string& url, const std::string& form, const HttpHeaders& headers) const {
    std::string body;
    Transfer transfer{.body = &body, .maxBody = options_.maxBodyBytes};
    HttpResponse response = Request(options_, url, headers, &form, transfer);
    if (response.status != 0) response.body = std::move(body);
    return response;
}

}  // namespace platform::net
