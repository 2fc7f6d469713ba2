// What a transfer of an HttpSession ends with. Zero is success; the other codes name what
// callers answer differently, everything else is kTransferFailed.
#pragma once

#include <string>

namespace zem::net {

enum TransferResult : int {
    kTransferOk = 0,
    kTransferFailed,        // any other failure of the connection or the protocol
    kTransferNoConnection,  // the server or the proxy could not be reached or resolved
    kTransferReplyTooLong,  // the reply crossed its bound (TransferLimits::maxReplyBytes)
    kTransferStalled,       // slower than the stall rule allows, or timed out
    kTransferWriteError,    // the reply could not be kept: its file or memory failed
    kTransferReadError,     // a form part's file could not be read
    kTransferUrlRefused,    // no URL, not UTF-8, over kMaxUrlBytes, or unusable
    kTransferBodyTooLong,   // url-encoded parameters over kMaxBodyBytes
    kTransferAborted,       // the progress callback asked to stop
    kTransferOutOfMemory,
    kTransferNoSession,           // no transfer handle, or no UploadSession to add a form part to
    kTransferCertificateRefused,  // https: the server's certificate did not verify
};

// A short English text for a result, for logs and tools.
std::string TransferErrorText(int result);

}  // namespace zem::net
