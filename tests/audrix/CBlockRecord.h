#ifndef AUDRIX_TEST_CBLOCKRECORD_H
#define AUDRIX_TEST_CBLOCKRECORD_H

/* A block written in C for the skip functions of the C interface: it counts its calls and
 * notes how many update notifications had been posted when it first ran. */

#ifdef __cplusplus
extern "C" {
#endif

struct CBlockRecord {
  int calls;
  const int* postsSoFar;
  int postsAtFirstCall;
};

void recordBlockCall(void* context);

/* Nonzero when AudrixC.h, read as C, gives the documented enum values. */
int cHeaderHasThePlayerStateValues(void);

#ifdef __cplusplus
}
#endif

#endif
