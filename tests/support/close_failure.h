// Makes the next fclose or close that the library calls fail, as a full
// disk or a failing network file system can. The test program is linked
// with --wrap=fclose and --wrap=close, so every call goes through here;
// the real call is still made, and its descriptor released.
#ifndef ZRDCONV_TESTS_CLOSE_FAILURE_H
#define ZRDCONV_TESTS_CLOSE_FAILURE_H

enum class CloseCall { kStreamClose, kDescriptorClose };

void FailNextClose(CloseCall call);
void ClearCloseFailures();

#endif
