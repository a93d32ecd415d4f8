/* Stands in for a program the shell starts (xdg-open): writes the numbers of
 * the descriptors it was started with, one a line, to $TALVO_FD_REPORT.
 *   fd_report [anything]      exit status 0 */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    const char* out = getenv("TALVO_FD_REPORT");
    DIR* fds = opendir("/proc/self/fd");
    if (!out || !fds) return 1;
    char line[4096] = "";
    size_t used = 0;
    struct dirent* e;
    while ((e = readdir(fds)) != NULL) {
        if (e->d_name[0] == '.' || atoi(e->d_name) == dirfd(fds)) continue;
        used += (size_t)snprintf(line + used, sizeof line - used, "%s ", e->d_name);
    }
    closedir(fds);
    FILE* f = fopen(out, "w");
    if (!f) return 1;
    fputs(line, f);
    fclose(f);
    return 0;
}
