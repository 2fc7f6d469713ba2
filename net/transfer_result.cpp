#include <curl/curl.h>

#include "net/curl_result.h"
#include "net/transfer_result.h"

namespace zem::net {

TransferResult ResultOfCurl(int curlCode) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_OK:
            return kTransferOk;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kTransferNoConnection;
        case CURLE_FILESIZE_EXCEEDED:
            return kTransferReplyTooLong;
        case CURLE_OPERATION_TIMEDOUT:
            return kTransferStalled;
        case CURLE_WRITE_ERROR:
            return kTransferWriteError;
        case CURLE_READ_ERROR:
            return kTransferReadError;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kTransferUrlRefused;
        case CURLE_ABORTED_BY_CALLBACK:
            return kTransferAborted;
        case CURLE_OUT_OF_MEMORY:
            return kTransferOutOfMemory;
        case CURLE_FAILED_INIT:
            return kTransferNoSession;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return kTransferCertificateRefused;
        default:
            return kTransferFailed;
    }
}

std::string TransferErrorText(int result) {
    switch (result) {
        case kTransferOk:
            return "no error";
        case kTransferNoConnection:
            return "the server could not be reached";
        case kTransferReplyTooLong:
            return "the reply is longer than allowed";
        case kTransferStalled:
            return "the transfer stalled";
        case kTransferWriteError:
            return "the reply could not be stored";
        case kTransferReadError:
            return "a file to send could not be read";
        case kTransferUrlRefused:
            return "the URL was refused";
        case kTransferBodyTooLong:
            return "the request body is longer than allowed";
        case kTransferAborted:
            return "the transfer was stopped";
        case kTransferOutOfMemory:
            return "out of memory";
        case kTransferNoSession:
            return "no transfer session";
        case kTransferCertificateRefused:
            return "the server's certificate was refused";
        default:
            return "the transfer failed";
    }
}

}  // namespace zem::net
