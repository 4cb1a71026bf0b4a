/*
 * Property descriptors of interactive-tools and graphics components, for
 * native code: registering a descriptor on a component, and setting
 * descriptor attributes with the calling convention of built-in routines.
 */
#ifndef JIX_EXPORT_ITPROPS_H
#define JIX_EXPORT_ITPROPS_H

JIX_BEGIN_DECLS

/* Registers a property descriptor on the component (after its INIT):
   identifier, display name and type code (0 USERDEF .. 10 FILLPATTERN),
   the hide, sensitive and advanced-only flags, a description, for type 9
   the comma-separated choices (empty fields give none; at most 255
   characters are read), and a valid range (none when minimum and maximum
   are both 0). Failures raise with MSG_LONGJMP. */
JIX_EXPORT void JIX_itCreatePropertyDescriptor(JIX_HEAPVAR *component, const char *identifier, const char *name,
                                               int type, int hide, int sensitive, int advanced_only,
                                               const char *description, const char *enumlist, double range_min,
                                               double range_max, double range_increment);
/* SETPROPERTYATTRIBUTE of a component: argv[0] the component, argv[1] the
   identifiers, keywords the attribute keywords. */
JIX_EXPORT void JIX_itComponentSetPropAttribute(int argc, JIX_VPTR argv[], char *argk);

JIX_END_DECLS

#endif /* JIX_EXPORT_ITPROPS_H */
