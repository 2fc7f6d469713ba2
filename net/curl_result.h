// libcurl's result codes as the session's own. Only for the sources of net/ that call libcurl.
#pragma once

#include "net/transfer_result.h"

namespace zem::net {

TransferResult ResultOfCurl(int curlCode);

}  // namespace zem::net
