#pragma once
#include <boost/asio/awaitable.hpp>

#include "commands/receiver/protocol/part_file.h"
#include "commands/receiver/protocol/recording_folder.h"
#include "commands/receiver/protocol/upload_claim.h"
#include "runtime/runtime.h"

namespace kestrova::receiver {

/// How the end of an upload's body left its file.
enum class Finished {
  flush_failed,    ///< the partial file could not be synced or closed
  incomplete,      ///< fewer bytes than the size: the file waits for the next upload
  not_intact,      ///< the partial file under its name is not the one written, or of another length
  digest_differs,  ///< the counted bytes are not the announced file
  rename_failed,   ///< the file could not be moved to its final name
  done,            ///< the file is done under its final name, and the page was told
};

/// The body has ended: closes the partial file `file` (named by the claim in
/// `folder`). A complete file reaches its final name only synced, intact and
/// with its digest over the counted bytes matching the announced one; the
/// claim then marks it done and the page hears of it.
boost::asio::awaitable<Finished> verify_and_rename(Runtime& runtime, UploadClaim& claim, PartFile& file,
                                                   const RecordingFolder& folder);

}  // namespace kestrova::receiver
