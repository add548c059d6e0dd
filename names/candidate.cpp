#include "names/candidate.h"

namespace names {

const char* SourceName(TSource source) { return source == TSource::MusicBrainz ? "MusicBrainz" : "CDDB server"; }

}  // namespace names
