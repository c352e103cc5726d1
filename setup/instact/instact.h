/* Helper functions for installer packages and their setup scripts: registry
 * strings, starting programs, finding files, trimming folder paths, and two
 * custom actions that work on the running installation. */
#ifndef TRACTVIEW_INSTACT_H
#define TRACTVIEW_INSTACT_H

#ifdef __cplusplus
extern "C" {
#endif

/* The size of the output buffer of GetRegistryValue, the terminating NUL included. */
#define INSTACT_VALUE_BUFFER_SIZE 260

/* Root selectors: 0 classes root, 1 current user, 2 local machine, 3 users.
 * GetRegistryValue reads from the local machine for any other selector;
 * SetRegistryValue takes any other selector as a key handle and fails.
 * Both answer 1 on success and 0 on failure. A value longer than the buffer
 * is cut to its first INSTACT_VALUE_BUFFER_SIZE - 1 bytes. */
int GetRegistryValue(long root, const char* subKey, const char* valueName, char* buffer);
int SetRegistryValue(long root, const char* subKey, const char* valueName, const char* text);

/* Makes the program's folder the current folder (it stays so), starts
 * "program arguments" without a shell and, when wait is non-zero, waits for it
 * to end. 1 when the program started. */
int ExecuteProgram(const char* program, const char* arguments, int wait);

/* 1 when a file or folder matches the path, which may hold '*' and '?' in its
 * last element. */
int FindThisFile(const char* pattern);

/* Trim a folder path in place; both always answer 1. Backslash and slash
 * both count as separators. "a\b\" and "a\b" become "a\"; RemoveLastSlash
 * removes one trailing separator. */
int RemoveLastDirectory(char* path);
int RemoveLastSlash(char* path);

/* Custom actions, called with the handle of the running installation.
 * CopyFileLocalMSI asks for the feature named by the property
 * "REGSTRINGVALQUERY" to be installed locally: 1627 when the property cannot
 * be read, else 0. SetTargetPathMSI sets the directory "INSTALLDIR" to the
 * property of that name and answers the installer's result. */
unsigned int CopyFileLocalMSI(unsigned long install);
unsigned int SetTargetPathMSI(unsigned long install);

#ifdef __cplusplus
}
#endif

#endif
