// The featured show of the home screen: one slide at a time, an index of stories, and the events.
//
// Props:
//   slides    the shown slides (composeShow), each with its `primary` and optional `secondary`
//   events    the shown events, each with its buttons
//   onAction  runs a button (runFeedAction)

import { useState } from 'react';
import { PrimaryButton } from '../frame/PrimaryButton.jsx';
import { accentClass, feedGameNames } from './feed.js';
import { focusPosition, slidePicture, STORY_PICTURE_SIZES, storyPictureSet } from './pictures.js';

const KIND_LABELS = { release: 'New release', update: 'Update ready', free: 'Free to play', pack: 'Country pack', news: 'Studio news' };
const EVENT_LABELS = { free: 'Free access', countdown: 'Coming soon', offer: 'Offer' };

function Buttons({ primary, secondary, onAction }) {
  if (!primary && !secondary) return null;
  return (
    <div className="story-buttons">
      {primary && (
        <PrimaryButton action={`${primary.type} ${primary.target}`} disabled={primary.disabled} onPress={() => onAction(primary)}>
          {primary.label}
        </PrimaryButton>
      )}
      {secondary && (
        <button type="button" className="btn s" disabled={secondary.disabled} onClick={() => onAction(secondary)}>
          {secondary.label}
        </button>
      )}
    </div>
  );
}

export function EventItem({ event, onAction }) {
  return (
    <div className={`event ${accentClass(event.accent)}`}>
      <div className="event-label">{event.kicker ?? EVENT_LABELS[event.kind]}</div>
      <h3>{event.headline}</h3>
      <p>{event.line}</p>
      <Buttons primary={event.primary} secondary={event.secondary} onAction={onAction} />
    </div>
  );
}

export function FeaturedStories({ slides, events, onAction }) {
  const [index, setIndex] = useState(0);
  const [failed, setFailed] = useState(() => new Set());
  const count = slides.length;
  // A shorter list starts the show over rather than jumping to some other slide.
  if (index !== 0 && index >= count) setIndex(0);
  if (count === 0 && events.length === 0) return null;
  const current = count > 0 ? slides[index % count] : null;
  const picture = current ? slidePicture(current, failed.has(current.id)) : null;
  const pictureSet = storyPictureSet(picture);

  const onKeyDown = (event) => {
    if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
      event.preventDefault();
      if (count === 0) return;
      const step = event.key === 'ArrowLeft' ? -1 : 1;
      setIndex((index + step + count) % count);
    } else if (event.key === 'Enter' && event.target === event.currentTarget && current) {
      event.preventDefault();
      onAction(current.primary);
    }
  };

  return (
    <section className="show" aria-label="Featured stories" tabIndex={0} onKeyDown={onKeyDown}>
      {current && (
        // One story's buttons are other controls than the next one's (press-aim.js).
        <article key={current.id} className={`story ${accentClass(current.game)}`}>
          <div className="story-copy">
            <div className="story-series">
              {feedGameNames[current.game] ?? current.game}
              {current.badge !== undefined && ` / ${current.badge}`}
            </div>
            <h2 className="story-headline">{current.headline}</h2>
            <p className="story-line">{current.line}</p>
            <Buttons primary={current.primary} secondary={current.secondary} onAction={onAction} />
          </div>
          <div className="story-picture">
            {/* The copies come before the address, so that the web view never starts on the full picture. */}
            <img
              srcSet={pictureSet}
              sizes={pictureSet && STORY_PICTURE_SIZES}
              src={picture}
              alt=""
              style={{ objectPosition: focusPosition(current.focus) }}
              onError={() => {
                if (!failed.has(current.id)) setFailed(new Set(failed).add(current.id));
              }}
            />
          </div>
        </article>
      )}
      {count > 1 && (
        <div className="story-index" role="group" aria-label="Stories">
          {slides.map((slide, position) => {
            const title = slide.tile ?? slide.headline;
            const on = position === index % count;
            return (
              <button
                key={slide.id}
                type="button"
                className={on ? 'story-tab on' : 'story-tab'}
                aria-label={`Show: ${title}`}
                aria-current={on ? 'true' : undefined}
                onClick={() => setIndex(position)}
              >
                <span className="story-tab-kicker">{slide.kicker ?? KIND_LABELS[slide.kind]}</span>
                <span className="story-tab-title">{title}</span>
              </button>
            );
          })}
        </div>
      )}
      {events.length > 0 && (
        <section className="events" aria-label="Events">
          {events.map((event) => (
            <EventItem key={event.id} event={event} onAction={onAction} />
          ))}
        </section>
      )}
      <p className="visually-hidden" aria-live="polite">
        {current?.headline ?? ''}
      </p>
    </section>
  );
}
