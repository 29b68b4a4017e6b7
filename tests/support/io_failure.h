// Makes the next fclose, close or fsync that the library calls fail with
// EIO, as a full disk or a failing network file system can. The test
// program is linked with --wrap for each, so every call goes through here;
// the real call is still made, and a descriptor still released.
#ifndef ZRDCONV_TESTS_IO_FAILURE_H
#define ZRDCONV_TESTS_IO_FAILURE_H

enum class CloseCall { kStreamClose, kDescriptorClose };

void FailNextClose(CloseCall call);
void FailNextSync();
void ClearCloseFailures();  // and sync failures

#endif
