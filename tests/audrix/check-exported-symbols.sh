#!/usr/bin/env bash
# Fails when libAudrix.so exports a symbol outside its documented interface, or misses one of it.
set -euo pipefail
library=$1

exported=$(nm -D --defined-only -C "$library" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }')

allowed='^(Audrix[A-Za-z]*'\
'|Audrix::.*|Track::.*|InternalNotification::.*'\
'|(vtable|typeinfo|typeinfo name) for (Audrix|Track|InternalNotification)'\
'|playerStateFromRawValue\(std::basic_string_view<char, std::char_traits<char> >\)'\
'|rawValue\(PlayerState\))$'

status=0
unexpected=$(grep -Ev "$allowed" <<<"$exported" || true)
if [[ -n $unexpected ]]; then
  echo "exported but not part of the interface:" >&2
  sed 's/^/  /' <<<"$unexpected" >&2
  status=1
fi

required=(
  AudrixVersionNumber AudrixVersionString
  AudrixExecuteAppleScriptWithString AudrixStringFree AudrixPlayerState AudrixSetPlayerState
  AudrixSoundVolume AudrixSetSoundVolume AudrixTrackCopyAlbum
  AudrixInternalNotificationKey AudrixCurrentTrack AudrixSetCurrentTrack AudrixTrackCreate
  AudrixTrackRelease AudrixTrackCopyTitle AudrixTrackCopyArtist AudrixTrackCopyArtworkUrl
  AudrixTrackPositionPercentage AudrixTrackSetPositionPercentage AudrixTrackPosition
  AudrixTrackDuration AudrixPlayNext AudrixPlayPrevious
  'Audrix::Audrix()' 'Audrix::~Audrix()' 'Audrix::classObject()'
  'Audrix::executeAppleScriptWithString(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)'
  'Audrix::playerState()' 'Audrix::setPlayerState(PlayerState)' 'Audrix::soundVolume()'
  'Audrix::setSoundVolume(int)' 'Audrix::playerName[abi:cxx11]()' 'Audrix::currentTrack()'
  'Audrix::setCurrentTrack(std::shared_ptr<Track>)' 'Audrix::playNext(std::function<void ()>)'
  'Audrix::playPrevious(std::function<void ()>)' 'Audrix::followPlayerChanges()'
  'Track::Track()' 'Track::~Track()' 'Track::title[abi:cxx11]() const'
  'Track::artist[abi:cxx11]() const' 'Track::album[abi:cxx11]() const'
  'Track::artworkUrl[abi:cxx11]() const'
  'Track::positionPercentage() const' 'Track::setPositionPercentage(double)'
  'Track::position() const' 'Track::duration() const'
  'InternalNotification::InternalNotification()' 'InternalNotification::key[abi:cxx11]()'
  'vtable for Audrix' 'vtable for Track' 'typeinfo for Audrix' 'typeinfo for Track'
  'playerStateFromRawValue(std::basic_string_view<char, std::char_traits<char> >)'
  'rawValue(PlayerState)'
)
for name in "${required[@]}"; do
  if ! grep -qxF "$name" <<<"$exported"; then
    echo "missing from the exports: $name" >&2
    status=1
  fi
done

if ((status == 0)); then
  echo "libAudrix.so exports $(wc -l <<<"$exported") symbols, all of its interface"
fi
exit $status
