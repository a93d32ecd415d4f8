// Web addresses in a paragraph's text, as GitHub finds them: "www.", "http://" or
// "https://" where a word starts, a domain, then every character up to a blank
// or "<", less the punctuation that ends a sentence. The inline parser asks at
// each place one may start before it reads anything there, so an address keeps
// the underscores, asterisks, tildes and entities written inside it.
//
// A paragraph may hold thousands of would-be addresses over one long run, most
// of them not addresses. Every scan below either moves forward only, or reads a
// stretch once and keeps its answer for every start that shares it, so the text
// is read a bounded number of times whatever it holds.
import { BLANK_CLASS, charClass, OTHER_CLASS } from "./markdownCharacters";
import { STUDY_LINK_PREFIX } from "./markdownRules";

/** Where an address may start: its scheme or "www." (that a word starts there is checked apart). */
const STARTS = /www\.|https?:\/\//gi;

/** Whether a text may hold a web address at all; most texts hold none. */
export const mayHoldWebAddress = (text: string) => /www\.|https?:\/\//i.test(text);

const HYPHEN = 45;
const FULL_STOP = 46;
const COLON = 58;
const SEMICOLON = 59;
const LESS_THAN = 60;
const UNDERSCORE = 95;
const AMPERSAND = 38;
const OPENING = 40;
const CLOSING = 41;

/** The punctuation an address gives back when it ends in it, as a sentence's: ?!.,:*_~'" and ";". */
const TRAILING = new Uint8Array(128);
for (const c of "?!.,:*_~'\";") TRAILING[c.charCodeAt(0)] = 1;

const isAsciiAlphanumeric = (code: number) =>
  (code >= 48 && code <= 57) || (code >= 65 && code <= 90) || (code >= 97 && code <= 122);

/** Whether the character at i may stand in a domain: "-", "_", "." or neither a blank nor punctuation. */
function isDomainChar(src: string, i: number): boolean {
  const code = src.charCodeAt(i);
  return code === HYPHEN || code === UNDERSCORE || code === FULL_STOP || charClass(src[i]) === OTHER_CLASS;
}

/** Whether the character at i ends an address: a blank or "<". */
function endsAddress(src: string, i: number): boolean {
  const code = src.charCodeAt(i);
  if (code < 128) return code <= 32 || code === LESS_THAN;
  return charClass(src[i]) === BLANK_CLASS;
}

/** Whether the character at i ends a study link: a blank, ")", "*" or "`". */
function endsStudyLink(src: string, i: number): boolean {
  const code = src.charCodeAt(i);
  if (code === 41 || code === 42 || code === 96 || code === 32 || (code >= 9 && code <= 13)) return true;
  return code >= 128 && /\s/.test(src[i]);
}

/** Whether a word starts at i: the text's start, or after a blank, "*", "_", "~" or "(". */
function startsWord(src: string, i: number): boolean {
  if (i === 0) return true;
  const c = src[i - 1];
  return c === "*" || c === "_" || c === "~" || c === "(" || charClass(c) === BLANK_CLASS;
}

export interface WebAddress {
  /** Where the address ends in the text. */
  end: number;
  /** Its target: the address as written, with "http://" before one that starts "www.". */
  url: string;
}

/** The web addresses of one text, asked for in the order of the text. */
export class WebAddresses {
  /** Where addresses may start, in order, and the first of them the parser has not passed. */
  private readonly starts: number[] = [];
  private next = 0;
  /** Characters the scans read: the measure by which tests hold the work linear in the text. */
  reads = 0;

  // The kept answers, each for the last stretch read (the starts come in order, so no other is
  // asked again): every character from runFrom to runEnd may stand in a domain; no character
  // from endFrom to end ends an address; what follows trailFrom up to trailOf is a sentence's
  // punctuation; the run that ends at runEnd ends, less its full stops and underscores, at
  // bareRunEnd; and of the domain that ends at partsOf, the last two full stops and the last
  // underscore after each.
  private runFrom = -1;
  private runEnd = -1;
  private bareRunEnd = -1;
  private endFrom = -1;
  private end = -1;
  private trailOf = -1;
  private trailFrom = -1;
  private partsOf = -1;
  private lastStop = -1;
  private stopBefore = -1;
  private lastUnderscore = -1;
  private underscoreBefore = -1;

  constructor(private readonly src: string) {
    // Study links are the page's own and are found in the text later: no address starts in one.
    let study = src.indexOf(STUDY_LINK_PREFIX);
    let studyEnd = 0;
    STARTS.lastIndex = 0;
    for (let m = STARTS.exec(src); m; m = STARTS.exec(src)) {
      const at = m.index;
      while (study >= 0 && study < at) {
        // A study link begun before the last one ended ends where that one did.
        let end = study + STUDY_LINK_PREFIX.length;
        if (end < studyEnd) end = studyEnd;
        else
          while (end < src.length && !endsStudyLink(src, end)) {
            end++;
            this.reads++;
          }
        studyEnd = end;
        study = src.indexOf(STUDY_LINK_PREFIX, study + 1);
      }
      if (at >= studyEnd && startsWord(src, at)) this.starts.push(at);
    }
  }

  /** How many places an address may start at: each may make a link node. */
  get count(): number {
    return this.starts.length;
  }

  /** The first place an address may start at or after pos; the text's length when there is none. */
  nextStart(pos: number): number {
    const starts = this.starts;
    while (this.next < starts.length && starts[this.next] < pos) this.next++;
    return this.next < starts.length ? starts[this.next] : this.src.length;
  }

  /** The address that starts at start, a place nextStart gave; null when it is none. */
  at(start: number): WebAddress | null {
    const src = this.src;
    const code = src.charCodeAt(start);
    const www = code === 119 || code === 87;
    const first = www ? start + 4 : start + (src.charCodeAt(start + 4) === COLON ? 7 : 8);
    if (first >= src.length || !isDomainChar(src, first) || src.charCodeAt(first) === FULL_STOP) return null;
    const runEnd = this.domainRunEnd(first);
    const end = this.addressEnd(runEnd);
    // The domain is the run, but for the full stops and underscores that end it when only a
    // sentence's punctuation follows them: "_www.example.com_" is a domain in emphasis.
    const domainEnd = this.trailStart(end) <= runEnd ? Math.max(first, this.bareEnd(first, runEnd)) : runEnd;
    if (domainEnd <= first || !this.validParts(www ? start : first, domainEnd)) return null;
    const stop = this.trimmedEnd(start, end);
    const text = src.slice(start, stop);
    return { end: stop, url: www ? "http://" + text : text };
  }

  /** The end of the run of domain characters that starts at from. */
  private domainRunEnd(from: number): number {
    if (from < this.runFrom || from >= this.runEnd) {
      const src = this.src;
      let i = from;
      while (i < src.length && isDomainChar(src, i)) i++;
      this.reads += i - from;
      this.runFrom = from;
      this.runEnd = i;
      this.bareRunEnd = -1;
    }
    return this.runEnd;
  }

  /** Where the run that ends at runEnd ends without its last full stops and underscores, first at the least. */
  private bareEnd(first: number, runEnd: number): number {
    if (this.bareRunEnd < 0) {
      const src = this.src;
      let i = runEnd;
      while (i > first && (src.charCodeAt(i - 1) === FULL_STOP || src.charCodeAt(i - 1) === UNDERSCORE)) i--;
      this.reads += runEnd - i;
      this.bareRunEnd = i;
    }
    return this.bareRunEnd;
  }

  /** The first blank or "<" at or after from: where an address that reaches from ends. */
  private addressEnd(from: number): number {
    if (from < this.endFrom || from > this.end) {
      const src = this.src;
      let i = from;
      while (i < src.length && !endsAddress(src, i)) i++;
      this.reads += i - from;
      this.endFrom = from;
      this.end = i;
    }
    return this.end;
  }

  /**
   * Where the punctuation before end starts that an address gives back when nothing else follows
   * it: a sentence's, closing parentheses and entity-like "&name;" endings.
   */
  private trailStart(end: number): number {
    if (this.trailOf !== end) {
      this.trailOf = end;
      this.trailFrom = this.trimFrom(end, 0, -1, Infinity);
    }
    return this.trailFrom;
  }

  /**
   * Walks back from end over the punctuation an address gives back, down to floor at the
   * lowest; a closing parenthesis goes while closing ones outnumber opening ones (counts of
   * the whole address; Infinity: always).
   */
  private trimFrom(end: number, floor: number, opening: number, closing: number): number {
    const src = this.src;
    let i = end;
    while (i > floor) {
      const code = src.charCodeAt(i - 1);
      this.reads++;
      if (code === CLOSING) {
        if (closing <= opening) break;
        closing--;
        i--;
      } else if (code === SEMICOLON) {
        // "&" and letters or digits before it: an entity's look, which goes as a whole.
        let j = i - 2;
        while (j >= floor && isAsciiAlphanumeric(src.charCodeAt(j))) j--;
        this.reads += i - 2 - j;
        i = j < i - 2 && j >= floor && src.charCodeAt(j) === AMPERSAND ? j : i - 1;
      } else if (code < 128 && TRAILING[code] === 1) i--;
      else break;
    }
    return i;
  }

  /** Where the address from start to end ends once the punctuation it gives back is left out. */
  private trimmedEnd(start: number, end: number): number {
    const src = this.src;
    let opening = 0;
    let closing = 0;
    for (let i = start; i < end; i++) {
      const code = src.charCodeAt(i);
      if (code === OPENING) opening++;
      else if (code === CLOSING) closing++;
    }
    this.reads += end - start;
    return this.trimFrom(end, start, opening, closing);
  }

  /** Whether the domain from start to end has no underscore in its last two parts. */
  private validParts(start: number, end: number): boolean {
    if (this.partsOf !== end) {
      // Read once for every start that shares the end: starts come later in the same run only.
      const src = this.src;
      this.partsOf = end;
      this.lastStop = this.stopBefore = this.lastUnderscore = this.underscoreBefore = -1;
      let i = end - 1;
      for (; i >= start; i--) {
        const code = src.charCodeAt(i);
        if (code === FULL_STOP) {
          if (this.lastStop >= 0) {
            this.stopBefore = i;
            break;
          }
          this.lastStop = i;
        } else if (code === UNDERSCORE) {
          if (this.lastStop < 0) {
            if (this.lastUnderscore < 0) this.lastUnderscore = i;
          } else if (this.underscoreBefore < 0) this.underscoreBefore = i;
        }
      }
      this.reads += end - 1 - i;
    }
    const lastPart = Math.max(start, this.lastStop + 1);
    if (this.lastUnderscore >= lastPart) return false;
    if (this.lastStop < start) return true;
    return this.underscoreBefore < Math.max(start, this.stopBefore + 1);
  }
}
